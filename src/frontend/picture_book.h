#pragma once
// Every picture name the game uses, drawn into bitmaps at a pixel scale: the
// authored SVG pictures of assets/pictures/ (icons, badges, panels, effects,
// the tube's layer, wave and stream), and from data the pictures of the skins
// of assets/config/skins.json (glass outlines as generated SVG, lids and
// backgrounds painted by code). No SDL here: the renderer uploads what this draws.
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/picture.h"
#include "frontend/bitmap.h"
#include "frontend/picture_source.h"

namespace frontend {

struct DrawnPicture {
    Bitmap bitmap;
    engine::Vec2 size;  // its own size in canvas units (for "set native size")
};

class PictureBook {
  public:
    // The SVG pictures of <assets root>/pictures plus the given skins' (the
    // game hands over its skin list; with none, only the glass shapes).
    static PictureBook Load(std::span<const engine::SkinPicture> skins = {});
    // The same with another source of authored pictures (PNG files for a
    // build without librsvg; null for none).
    static PictureBook Load(std::span<const engine::SkinPicture> skins,
                            std::unique_ptr<PictureSource> files);
    PictureBook(PictureBook&&) noexcept;
    PictureBook& operator=(PictureBook&&) noexcept;
    ~PictureBook();

    // Every name this book draws.
    const std::vector<std::string>& Names() const { return names_; }
    // The picture drawn now at `pixelScale` pixels per canvas unit (from a
    // few to some tens of milliseconds). Pictures painted by code have one
    // resolution whatever the scale.
    std::optional<DrawnPicture> Draw(std::string_view name, float pixelScale = 1.0f) const;
    // The picture drawn to exactly `width` x `height` pixels (scalable pictures;
    // the others at their one resolution).
    std::optional<DrawnPicture> DrawAtPixels(std::string_view name, int width, int height) const;
    // Its own size without drawing it; none for a name this book does not draw.
    std::optional<engine::Vec2> Size(std::string_view name) const;
    // The nine-slice border of the picture in canvas units (0: it stretches whole).
    float Slice(std::string_view name) const;
    // Drawn anew at another pixel scale (SVG pictures), or of one resolution.
    bool Scalable(std::string_view name) const;
    // The inside of a glass ("tube/mask:<key>"), in the outline form of
    // glass_profile.h; null for any other name. Glass keys are "<shape>" (the
    // shape's first tube skin) or "<shape>.<id>" (that tube skin): its glass
    // "tube/glass:<key>", the decoration over the liquid "tube/front:<key>",
    // the lifted tube's ring "tube/outline:<key>:<ring>".
    const std::vector<engine::Vec2>* MaskOutline(std::string_view name) const;

    using Skin = engine::SkinPicture;
    void AddSkin(Skin skin);

    // The pictures worth drawing before their first use: the skins and the
    // small interface pieces (the shop and the gallery show dozens at once).
    std::vector<std::string> AheadNames() const;
    // Whether the texture cache made from this book draws AheadNames() in
    // quiet frames (the game's window: yes; tests counting uploads: no).
    void DrawAhead(bool on) { drawAhead_ = on; }
    bool drawAhead() const { return drawAhead_; }
    // Whether that cache waits, at the end of a frame, for the pictures it
    // asked its worker for at an exact size, so a scripted run (fixed frame
    // steps, screenshots) draws the same frames however loaded the machine.
    void Repeatable(bool on) { repeatable_ = on; }
    bool repeatable() const { return repeatable_; }

  private:
    PictureBook();
    std::optional<DrawnPicture> DrawBitmap(std::string_view name, int width, int height) const;
    const Skin* FindSkin(int id) const;
    const engine::Picture* TubePicture(std::string_view shape) const;
    // A glass key: "<shape>" (the shape's first tube skin) or "<shape>.<id>"
    // (that tube skin); `shape` gets the shape part.
    const engine::Picture* GlassPicture(std::string_view key, std::string_view& shape) const;

    std::unique_ptr<PictureSource> files_;
    std::vector<Skin> skins_;
    std::vector<std::string> names_;
    std::map<std::string, std::vector<engine::Vec2>, std::less<>> masks_;
    bool drawAhead_ = false;
    bool repeatable_ = false;
};

// "#RRGGBB" or "#RRGGBBAA"; `fallback` for anything else.
Rgba ParseHexColor(std::string_view text, Rgba fallback = {1, 1, 1, 1});

}  // namespace frontend
