#pragma once
// Draws every picture name the play code uses (see PICTURES.md at the
// repository's work notes: tube glass and masks, layers, waves, stream, lids,
// backgrounds, effects, UI pieces) into bitmaps, from shapes and gradients and
// the skin descriptions of assets/config/skins.json. No SDL here: the
// renderer uploads what this draws.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/picture.h"
#include "frontend/bitmap.h"

namespace frontend {

struct DrawnPicture {
    Bitmap bitmap;
    engine::Vec2 size;  // its own size in canvas units (for "set native size")
};

class PictureBook {
  public:
    // The built-in pictures plus the given skins' (the game hands over its
    // skin list; with none, only the built-in pictures).
    static PictureBook Load(std::span<const engine::SkinPicture> skins = {});

    // Every name this book draws.
    const std::vector<std::string>& Names() const { return names_; }
    // The picture, drawn now (from a few to some tens of milliseconds).
    std::optional<DrawnPicture> Draw(std::string_view name) const;
    // Its own size without drawing it; none for a name this book does not draw.
    std::optional<engine::Vec2> Size(std::string_view name) const;
    // The inside of a glass ("tube/mask:<shape>"), in the outline form of
    // glass_profile.h; null for any other name.
    const std::vector<engine::Vec2>* MaskOutline(std::string_view name) const;

    using Skin = engine::SkinPicture;
    void AddSkin(Skin skin);

  private:
    PictureBook();
    std::optional<DrawnPicture> DrawBitmap(std::string_view name) const;
    const Skin* FindSkin(int id) const;
    const engine::Picture* TubePicture(std::string_view shape) const;

    std::vector<Skin> skins_;
    std::vector<std::string> names_;
    std::map<std::string, std::vector<engine::Vec2>, std::less<>> masks_;
};

// "#RRGGBB" or "#RRGGBBAA"; `fallback` for anything else.
Rgba ParseHexColor(std::string_view text, Rgba fallback = {1, 1, 1, 1});

}  // namespace frontend
