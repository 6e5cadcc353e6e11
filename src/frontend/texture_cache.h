#pragma once
// The pictures of a PictureBook as SDL textures, drawn at the window's pixel
// scale the first time they are used and kept until the scale changes (a
// resize), when the scalable ones are drawn again so they stay sharp.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "engine/math.h"
#include "frontend/picture_book.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace frontend {

namespace detail {
class RasterWorker;
struct PreparedPicture;
struct RasterJob;
}  // namespace detail

class TextureCache {
  public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        engine::Vec2 size;  // own size, canvas units
        float slice = 0;    // nine-slice border, canvas units
        float scale = 0;    // pixels per canvas unit it was drawn at (0: one resolution)
        bool opaque = false;
        bool opaqueMiddle = false;  // nine-slice: no alpha inside the corners
    };

    TextureCache(SDL_Renderer* renderer, PictureBook book);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Pixels per canvas unit of the window; a change lets the scalable pictures go.
    void SetPixelScale(float scale);
    float pixelScale() const { return scale_; }
    // The picture's texture, drawn and uploaded on first use; null (warned
    // once) for a name the book does not have.
    const Entry* Get(const std::string& name);
    // The scalable picture drawn at exactly `width` x `height` pixels, so it is
    // copied pixel for pixel (the software renderer's fast path): once it has
    // been asked at that size in three frames running (a size that animates
    // keeps the scaled copy). Null when not (yet) there: with a book that
    // draws ahead (the game's window) it is drawn on the worker thread and
    // uploaded at the end of a later frame, so no frame waits for librsvg.
    // `tint` (0xRRGGBBAA) is multiplied into its pixels, so it is copied with
    // no colour change (the fast blending path too). A nine-slice picture is
    // composed at that size from its own texture with corners of `cornerX` x
    // `cornerY` pixels.
    const Entry* AtPixelSize(const std::string& name, int width, int height,
                             uint32_t tint = 0xFFFFFFFFu, int cornerX = 0, int cornerY = 0);
    // Asks this frame answered null for a picture that will be there at that
    // size in a later frame (drawn scaled meanwhile: a passing look).
    int waiting() const { return waiting_; }
    // Once a frame: pictures drawn at a size nothing used for a while go,
    // unless `letGo` is false (the still layer holds them, undrawn); one
    // picture the worker finished is uploaded (those asked at a size first;
    // one drawn ahead only in a frame that uploaded nothing else).
    void EndFrame(bool letGo = true);
    // Pictures drawn ahead of their first use when the book asks for it
    // (PictureBook::DrawAhead), on the worker thread (uploaded one a quiet
    // frame; without threads drawn one a quiet frame): so a screen that shows
    // many (the shop, the gallery) opens without drawing them all in one
    // frame. Drawn again after a change of pixel scale.
    const std::vector<std::string>& Ahead() const { return ahead_; }
    // Pictures of Ahead not drawn yet.
    int AheadLeft() const;
    // Draws and uploads now (the pictures every screen needs, up front).
    base::Result<void> Load(const std::string& name);
    base::Result<Entry> Make(const std::string& name, int width, int height,
                             uint32_t tint = 0xFFFFFFFFu) const;
    base::Result<Entry> Compose(const std::string& name, int width, int height, uint32_t tint,
                                int cornerX, int cornerY);
    const PictureBook& book() const { return book_; }
    // Textures drawn since the start (a figure for the benchmarks).
    int uploads() const { return uploads_; }
    // Moves whenever a picture's entry is added, drawn anew or let go: an
    // Entry pointer (or null answer) that Get gave while it stood is still
    // the answer (the renderer keeps them per item, not hashing the name).
    uint64_t entriesEpoch() const { return entriesEpoch_; }
    // Pictures asked of the worker and not uploaded yet.
    int drawing() const;

  private:
    base::Result<Entry> Upload(const std::string& name, const detail::PreparedPicture& p,
                               bool composed) const;
    void Keep(const std::string& name, const Entry& e);
    // Uploads what the worker finished: one picture, or with the book's
    // Repeatable, every picture asked at a size (waited for).
    void TakeDrawn();
    base::Result<Entry> ComposeOwn(const Entry& whole, int w, int h, uint32_t tint,
                                   const int* srcX, const int* srcY, const int* dstX,
                                   const int* dstY);

    SDL_Renderer* renderer_;
    PictureBook book_;
    float scale_ = 1.0f;
    std::unordered_map<std::string, Entry> entries_;
    uint64_t entriesEpoch_ = 1;
    struct Sized {
        Entry entry;
        std::string name;  // the key is a hash: this tells collisions apart
        uint64_t lastFrame = 0;
    };
    std::unordered_set<std::string> warned_;
    std::unordered_map<uint64_t, Sized> sized_;
    struct Ask {
        uint64_t frame = 0;  // the last frame it was asked in
        int run = 0;         // frames running before that one
    };
    std::unordered_map<uint64_t, Ask> asked_;  // by size key
    std::unordered_set<uint64_t> failed_;
    uint64_t frame_ = 1;
    double spentMs_ = 0;  // drawing sized pictures this frame
    int uploads_ = 0;
    int uploadsAtFrameStart_ = 0;
    std::vector<std::string> ahead_;
    size_t aheadNext_ = 0;
    int waiting_ = 0;
    // Sized pictures asked of the worker (by size key), not yet taken.
    std::unordered_set<uint64_t> asking_;
    float askedAheadScale_ = 0;  // the scale the worker draws ahead for (0: not asked)
    std::unique_ptr<detail::RasterWorker> worker_;  // last: joined first when the cache goes
};

}  // namespace frontend
