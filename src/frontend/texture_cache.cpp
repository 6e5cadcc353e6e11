#include "frontend/texture_cache.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "base/log.h"
#include "base/threads.h"
#include "frontend/detail/prepared_picture.h"
#include "frontend/detail/raster_worker.h"
#include "frontend/draw_calls.h"

namespace frontend {

TextureCache::TextureCache(SDL_Renderer* renderer, PictureBook book)
    : renderer_(renderer), book_(std::move(book)) {
    if (book_.drawAhead())
        ahead_ = book_.AheadNames();
    // The game's window draws on a worker (a book for tests and tools draws
    // on demand, frame by frame as asked); the browser has no threads.
    if constexpr (base::kHasThreads) {
        if (book_.drawAhead())
            worker_ = std::make_unique<detail::RasterWorker>(book_);
    }
}

TextureCache::~TextureCache() {
    worker_.reset();  // joined first: nothing it drew is uploaded after this
    for (auto& [name, e] : entries_) {
        if (e.texture)
            SDL_DestroyTexture(e.texture);
    }
    for (auto& [key, s] : sized_)
        SDL_DestroyTexture(s.entry.texture);
}

namespace {

constexpr double kSizedBudgetMs = 1.0;
// Frames after the start (or a change of scale) before pictures are drawn
// ahead: the first frames of a scene are busy enough.
constexpr uint64_t kAheadAfterFrames = 30;
// Uploading a picture costs 0.02 to 0.5 ms (a copy of its pixels).
constexpr double kSizedUploadMs = 0.4;

uint64_t SizeKey(const std::string& name, int w, int h, uint32_t tint, int cx, int cy) {
    uint64_t x = 1469598103934665603ull;  // FNV-1a
    for (char c : name)
        x = (x ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    x ^= (static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32) | static_cast<uint32_t>(h);
    x *= 1099511628211ull;
    x ^= (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
    x *= 1099511628211ull;
    return (x ^ tint) * 1099511628211ull;
}

}  // namespace

const TextureCache::Entry* TextureCache::AtPixelSize(const std::string& name, int width, int height,
                                                     uint32_t tint, int cornerX, int cornerY) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return nullptr;
    // The picture's own texture is already of that size: nothing to draw
    // (tinted, it is copied once in the tint, not drawn again).
    bool ownSize = false;
    if (cornerX == 0 && cornerY == 0) {
        if (auto own = entries_.find(name); own != entries_.end() && own->second.texture) {
            int tw = 0, th = 0;
            SDL_QueryTexture(own->second.texture, nullptr, nullptr, &tw, &th);
            ownSize = tw == width && th == height;
            if (ownSize && tint == 0xFFFFFFFFu)
                return &own->second;
        }
    }
    const uint64_t key = SizeKey(name, width, height, tint, cornerX, cornerY);
    if (auto it = sized_.find(key); it != sized_.end()) {
        if (it->second.name != name)
            return nullptr;  // another picture has this key: this one is drawn scaled
        it->second.lastFrame = frame_;
        return &it->second.entry;
    }
    // Steady: asked at this size in three frames running (two equal frames
    // also happen at the turn of an animation, such as a popup's overshoot).
    auto [it, fresh] = asked_.try_emplace(key, Ask{frame_, 0});
    if (!fresh && it->second.frame != frame_)  // (several items may ask in one frame)
        it->second.run = it->second.frame + 1 == frame_ ? it->second.run + 1 : 0;
    it->second.frame = frame_;
    if (failed_.count(key) || !book_.Scalable(name))
        return nullptr;
    if (it->second.run < 2) {
        ++waiting_;
        return nullptr;
    }
    if (worker_) {
        // Drawn on the worker, uploaded at the end of a later frame.
        if (asking_.insert(key).second) {
            detail::RasterJob job;
            job.key = key;
            job.name = name;
            job.width = width;
            job.height = height;
            job.scale = scale_;
            job.tint = tint;
            job.cornerX = cornerX;
            job.cornerY = cornerY;
            job.compose = cornerX > 0 || cornerY > 0 || ownSize;
            worker_->Ask(std::move(job));
        }
        ++waiting_;
        return nullptr;
    }
    // No worker: a frame spends at most about a millisecond on these; the
    // rest wait for the next frames (drawn scaled meanwhile), so a screen
    // that appears does not make one long frame.
    if (spentMs_ > kSizedBudgetMs) {
        ++waiting_;
        return nullptr;
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto made = cornerX > 0 || cornerY > 0 || ownSize
                    ? Compose(name, width, height, tint, cornerX, cornerY)
                    : Make(name, width, height, tint);
    if (!made) {
        base::log::Warning("picture \"{}\" at {} x {} pixels: {}", name, width, height,
                           made.error());
        failed_.insert(key);  // drawn scaled from now on, warned once
        return nullptr;
    }
    spentMs_ +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++uploads_;
    Sized& s = sized_[key];
    s.entry = *made;
    s.name = name;
    s.lastFrame = frame_;
    asked_.erase(key);
    return &s.entry;
}

int TextureCache::AheadLeft() const {
    int left = 0;
    for (size_t i = worker_ ? 0 : aheadNext_; i < ahead_.size(); ++i)
        left += entries_.count(ahead_[i]) == 0 && warned_.count(ahead_[i]) == 0 ? 1 : 0;
    return left;
}

int TextureCache::drawing() const {
    return worker_ ? worker_->Left() : 0;
}

void TextureCache::TakeDrawn() {
    if (frame_ > kAheadAfterFrames && !ahead_.empty() && askedAheadScale_ != scale_) {
        std::vector<std::string> names;
        for (const std::string& name : ahead_)
            if (entries_.count(name) == 0 && warned_.count(name) == 0)
                names.push_back(name);
        worker_->AskAhead(std::move(names), scale_);
        askedAheadScale_ = scale_;
    }
    // Scripted runs wait for what this frame asked, so every run draws the
    // same frames (the wait is what the main thread would have spent).
    const bool wait = book_.repeatable() && !asking_.empty();
    // Pictures asked at a size first, as many as upload within a fraction
    // of a millisecond (each frame one waits for is a passing look: the still
    // layer is drawn anew); one drawn ahead only in a frame that uploaded
    // nothing else.
    const bool quiet = uploads_ == uploadsAtFrameStart_;
    const auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        const bool early = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - t0)
                               .count() < kSizedUploadMs;
        if (!early && !wait)
            return;
        const bool aheadToo = wait || (quiet && uploads_ == uploadsAtFrameStart_);
        auto done = worker_->Take(/*sizedOnly=*/!aheadToo);
        if (!done) {
            if (wait && !asking_.empty()) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            return;
        }
        const detail::RasterJob& job = done->job;
        if (job.key != 0)
            asking_.erase(job.key);
        // Drawn for another scale (a resize since), or already drawn on demand.
        if (job.scale != scale_ || (job.key == 0 && entries_.count(job.name) != 0))
            continue;
        auto e = done->picture
                     ? Upload(job.name, *done->picture, job.compose)
                     : base::Result<Entry>(base::MakeError(done->picture.error()));
        if (!e) {
            if (job.key != 0) {
                base::log::Warning("picture \"{}\" at {} x {} pixels: {}", job.name, job.width,
                                   job.height, e.error());
                failed_.insert(job.key);  // drawn scaled from now on, warned once
            } else {
                base::log::Warning("picture \"{}\" drawn ahead: {}", job.name, e.error());
                warned_.insert(job.name);
            }
            continue;
        }
        ++uploads_;
        if (job.key == 0) {
            Keep(job.name, *e);
        } else {
            Sized& s = sized_[job.key];
            if (s.entry.texture)
                SDL_DestroyTexture(s.entry.texture);
            s.entry = *e;
            s.name = job.name;
            s.lastFrame = frame_;
            asked_.erase(job.key);
        }
        if (job.key == 0 && !wait)
            return;  // one drawn ahead a frame
    }
}

void TextureCache::EndFrame(bool letGo) {
    if (worker_)
        TakeDrawn();
    // A quiet frame (nothing drawn on demand): the next picture ahead.
    else if (uploads_ == uploadsAtFrameStart_ && frame_ > kAheadAfterFrames) {
        while (aheadNext_ < ahead_.size() && entries_.count(ahead_[aheadNext_]) != 0)
            ++aheadNext_;
        if (aheadNext_ < ahead_.size()) {
            const std::string& name = ahead_[aheadNext_++];
            if (auto ok = Load(name); !ok) {
                base::log::Warning("picture \"{}\" drawn ahead: {}", name, ok.error());
                warned_.insert(name);
            }
        }
    }
    ++frame_;
    spentMs_ = 0;
    waiting_ = 0;
    uploadsAtFrameStart_ = uploads_;
    for (auto it = asked_.begin(); it != asked_.end();) {
        if (it->second.frame + 2 < frame_)
            it = asked_.erase(it);
        else
            ++it;
    }
    // Checked every half second: the map holds a few dozen entries.
    if (frame_ % 30 != 0 || !letGo)
        return;
    for (auto it = sized_.begin(); it != sized_.end();) {
        if (it->second.lastFrame + 120 < frame_) {
            SDL_DestroyTexture(it->second.entry.texture);
            it = sized_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::SetPixelScale(float scale) {
    if (!(scale > 0) || std::fabs(scale - scale_) < 1e-4f)
        return;
    scale_ = scale;
    aheadNext_ = 0;  // the scalable ones go: drawn ahead again at the new scale
    askedAheadScale_ = 0;
    asking_.clear();  // (what the worker brings back for the old scale is dropped)
    for (auto& [key, s] : sized_)
        SDL_DestroyTexture(s.entry.texture);
    sized_.clear();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.scale > 0) {
            SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
            ++entriesEpoch_;
        } else {
            ++it;
        }
    }
}

base::Result<TextureCache::Entry> TextureCache::Make(const std::string& name, int width, int height,
                                                     uint32_t tint) const {
    auto prepared = detail::PreparePicture(book_, name, width, height, scale_, tint);
    if (!prepared)
        return base::MakeError(prepared.error());
    return Upload(name, *prepared, false);
}

base::Result<TextureCache::Entry> TextureCache::Upload(const std::string& name,
                                                       const detail::PreparedPicture& p,
                                                       bool composed) const {
    const Bitmap& b = p.argb;
    // (Streaming on the software renderer, where our loops read its pixels.)
    SDL_Texture* t = MakeTexture(renderer_, b.width, b.height, b.pixels.data(), b.width * 4);
    if (!t)
        return base::MakeError("cannot upload picture " + name + ": " + SDL_GetError());
    // Composed pictures are scaled only while a size animates: the direct
    // scaled blit, not the two-pass smooth one, keeps those frames short.
    SDL_SetTextureScaleMode(t, composed ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    Entry e;
    e.texture = t;
    e.size = p.size;
    e.slice = p.slice;
    e.scale = p.scale;
    e.opaque = p.opaque;
    e.opaqueMiddle = p.opaqueMiddle;
    return e;
}

void TextureCache::Keep(const std::string& name, const Entry& e) {
    if (auto it = entries_.find(name); it != entries_.end() && it->second.texture)
        SDL_DestroyTexture(it->second.texture);
    entries_[name] = e;
    ++entriesEpoch_;
}

base::Result<TextureCache::Entry> TextureCache::Compose(const std::string& name, int w, int h,
                                                        uint32_t tint, int cx, int cy) {
    const Entry* base = Get(name);
    if (!base)
        return base::MakeError("no picture to compose");
    int tw = 0, th = 0;
    SDL_QueryTexture(base->texture, nullptr, nullptr, &tw, &th);
    const int sx = static_cast<int>(std::lround(base->slice * tw / base->size.x));
    const int sy = static_cast<int>(std::lround(base->slice * th / base->size.y));
    const int srcX[4] = {0, sx, tw - sx, tw}, srcY[4] = {0, sy, th - sy, th};
    const int dstX[4] = {0, cx, w - cx, w}, dstY[4] = {0, cy, h - cy, h};
    if (DrawsOwnPixels(renderer_))
        return ComposeOwn(*base, w, h, tint, srcX, srcY, dstX, dstY);
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t)
        return base::MakeError(std::string("cannot make a texture: ") + SDL_GetError());
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, t) != 0) {
        SDL_DestroyTexture(t);
        return base::MakeError(std::string("cannot draw into a texture: ") + SDL_GetError());
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // The nine pieces copied as they are (alpha too), corners unscaled, tinted.
    SDL_SetTextureColorMod(base->texture, tint >> 24, (tint >> 16) & 0xFF, (tint >> 8) & 0xFF);
    SDL_SetTextureAlphaMod(base->texture, tint & 0xFF);
    SDL_SetTextureBlendMode(base->texture, SDL_BLENDMODE_NONE);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const SDL_Rect src{srcX[c], srcY[r], srcX[c + 1] - srcX[c], srcY[r + 1] - srcY[r]};
            const SDL_Rect dst{dstX[c], dstY[r], dstX[c + 1] - dstX[c], dstY[r + 1] - dstY[r]};
            if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0)
                SDL_RenderCopy(renderer_, base->texture, &src, &dst);
        }
    }
    SDL_SetTextureBlendMode(base->texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, before);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Scaled only while a size animates: the direct scaled blit, not the
    // two-pass smooth one, keeps those frames short.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    Entry e = *base;
    e.texture = t;
    e.opaque = false;
    e.scale = scale_;
    return e;
}

// The software renderer: the nine pieces copied by our loops, as above,
// into a texture our loops read.
base::Result<TextureCache::Entry> TextureCache::ComposeOwn(const Entry& whole, int w, int h,
                                                           uint32_t tint, const int* srcX,
                                                           const int* srcY, const int* dstX,
                                                           const int* dstY) {
    SDL_Texture* t = MakeTexture(renderer_, w, h);
    if (!t)
        return base::MakeError(std::string("cannot make a texture: ") + SDL_GetError());
    {
        const TexturePixels from(whole.texture), to(t);
        const raster::Target dst = to.target();
        if (!from.source().pixels || !dst.pixels) {
            SDL_DestroyTexture(t);
            return base::MakeError(std::string("cannot read a texture's pixels: ") +
                                   SDL_GetError());
        }
        raster::ComposeNine(dst, from.source(),
                            {static_cast<uint8_t>(tint >> 24), static_cast<uint8_t>(tint >> 16),
                             static_cast<uint8_t>(tint >> 8), static_cast<uint8_t>(tint)},
                            srcX, srcY, dstX, dstY);
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);  // as Compose's, above
    Entry e = whole;
    e.texture = t;
    e.opaque = false;
    e.scale = scale_;
    return e;
}

base::Result<void> TextureCache::Load(const std::string& name) {
    auto e = Make(name, 0, 0);
    if (!e)
        return base::MakeError(e.error());
    Keep(name, *e);
    ++uploads_;
    return {};
}

const TextureCache::Entry* TextureCache::Get(const std::string& name) {
    auto it = entries_.find(name);
    if (it != entries_.end())
        return &it->second;
    if (warned_.count(name) == 0 && book_.Size(name)) {
        if (auto ok = Load(name); ok)
            return &entries_[name];
        else
            base::log::Error("{}", ok.error());
    }
    if (warned_.insert(name).second)
        base::log::Warning(
            "picture \"{}\" is not known to the front end; drawn as a plain rectangle", name);
    return nullptr;
}

}  // namespace frontend
