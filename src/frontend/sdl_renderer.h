#pragma once
// The SDL2 backend of the engine's renderer: draws the engine's draw list
// (images with colour, alpha, rotation and fill amount; texts through SDL_ttf;
// particles) with pictures from the PictureBook, uploaded as textures at the
// window's pixel scale (texture_cache.h). Pictures with a nine-slice border
// keep their corners whatever size they are drawn at.
// Descendants of a mask image are cut to the exact inside of its glass shape,
// also while the glass is turned, by clipping their polygons in the mask's
// own frame before they are drawn.
// On SDL's software renderer the drawing goes through our own pixel loops
// into the window's surface (draw_calls.h); elsewhere through SDL.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "engine/renderer.h"
#include "engine/still_prefix.h"
#include "frontend/draw_calls.h"
#include "frontend/picture_book.h"
#include "frontend/still_layer.h"
#include "frontend/texture_cache.h"

struct SDL_Renderer;
struct SDL_Rect;
struct SDL_Texture;
struct SDL_Vertex;
typedef struct _TTF_Font TTF_Font;

namespace engine {
class Sprites;
}

namespace frontend {

struct RenderStats {
    int items = 0;
    int batches = 0;
    int vertices = 0;
    int stillItems = 0;  // items copied from the still layer, not drawn
    int stillPrefix = 0;  // items the draw list reports unchanged
    int waited = 0;       // pictures drawn scaled while their exact size is made
    int stretched = 0;    // texts drawn stretched
};

class SdlRenderer final : public engine::IRenderer {
  public:
    // Draws and uploads the pictures every screen needs; the others follow
    // the first time they are drawn.
    static base::Result<std::unique_ptr<SdlRenderer>> Create(SDL_Renderer* renderer, TTF_Font* font,
                                                             PictureBook book);
    ~SdlRenderer() override;

    // Draws the frame into the back buffer; Present() shows it.
    void Render(const engine::Engine& engine) override;
    void Present();
    // The back buffer as a PNG file (call between Render and Present).
    base::Result<void> SaveScreenshot(const std::string& path) const;
    // Tells the engine the own size of every picture.
    void RegisterSizes(engine::Sprites& sprites) const;
    // Text fields place their caret by the font's own widths.
    void InstallTextMeasure(engine::Engine& engine) const;
    const RenderStats& stats() const { return stats_; }
    const TextureCache& textures() const { return cache_; }
    // The still layer (on by default); off, every item is drawn each frame.
    void SetStillLayer(bool on) { still_.SetEnabled(on); }
    // Off: the still layer is copied whole each frame (tests compare).
    void SetPartialStillCopy(bool on) { still_.SetPartialCopy(on); }
    long long stillCopiedPixels() const { return still_.copiedPixels(); }
    // Our own pixel loops on SDL's software renderer (on by default); off,
    // SDL draws everything (comparisons in the tests).
    void SetOwnPixels(bool on) { draw_.SetOwnPixels(on); }
    // Whether our loops drew the latest frame.
    bool drewOwnPixels() const { return draw_.own(); }

  private:
    struct TextEntry;
    struct Poly;
    SdlRenderer(SDL_Renderer* renderer, TTF_Font* font, PictureBook book);
    base::Result<void> Upload();
    SDL_Texture* TextureFor(const std::string& name);
    // The item's picture, as the cache's Get gives it: kept per node while
    // its picture name and the cache's entries stand, so a frame hashes no
    // name for an item whose picture did not change.
    const TextureCache::Entry* PictureFor(const engine::DrawItem& item);
    void CopySliced(const TextureCache::Entry& pic, const std::string& name,
                    const engine::DrawItem& item, float w, float h);
    const TextEntry* TextFor(const engine::DrawItem& item, float pxSize);
    void Emit(SDL_Texture* tex, const engine::DrawItem& item, const Poly& poly, float qx0,
              float qy0, float qw, float qh);
    void Copy(SDL_Texture* tex, const engine::DrawItem& item, float x0, float y0, float x1,
              float y1, float qx0, float qy0, float qw, float qh,
              const TextureCache::Entry* pic = nullptr, const std::string* name = nullptr);
    void DrawRange(const engine::Engine& engine, size_t begin, size_t end);
    void SetClip(const SDL_Rect* r);
    void ClearOnce();
    void Flush();

    SDL_Renderer* renderer_;
    TTF_Font* font_;
    TextureCache cache_;
    std::vector<TextEntry> texts_;
    engine::DrawList list_;
    struct PictureMemo {
        engine::NodeId node;
        std::string sprite;
        const TextureCache::Entry* picture = nullptr;
        uint64_t epoch = 0;  // TextureCache::entriesEpoch when asked
    };
    std::vector<PictureMemo> pictures_;  // by node slot index
    std::vector<SDL_Vertex> batch_;
    SDL_Texture* batchTexture_ = nullptr;
    float screenHeight_ = 0;
    float screenWidth_ = 0;
    bool cleared_ = false;
    // Upright items under an upright rectangular mask (a scrolling list) are
    // cut by SDL's clip rectangle and keep its fast copies: cut into
    // triangles, a list of tiles cost the software renderer 30 ms a frame.
    bool clipOn_ = false;
    int clipRect_[4] = {};
    engine::StillPrefix stillPrefix_;
    DrawCalls draw_;
    int passing_ = 0;  // texts drawn stretched this frame
    double textMs_ = 0;  // spent drawing texts this frame
    static constexpr double kTextBudgetMs = 0.5;
    StillLayer still_;
    uint64_t frame_ = 0;
    RenderStats stats_;
};

}  // namespace frontend
