// The texture cache's pictures drawn on its worker: drawn ahead in quiet
// frames, the same textures as drawn on demand, one a frame; pictures at an
// exact size (nine-slices composed) the same as drawn on the main thread,
// there a few frames later (at once in a scripted run); and a cache that goes
// while it is drawing leaves nothing behind.
#include "frontend/texture_cache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "frontend/display.h"
#include "profile/theme_data.h"
#include "support/offscreen_engine.h"

namespace {

struct SizedAsk {
    const char* name;
    int width, height;
    uint32_t tint;
    int cornerX, cornerY;
};

class TextureCacheTest : public test_support::OffscreenEngineTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(720, 1280)); }
    SDL_Renderer* renderer() { return display_->renderer(); }
    static frontend::PictureBook Book(bool ahead, bool repeatable = false) {
        auto book = frontend::PictureBook::Load(meta::SkinPictures());
        book.DrawAhead(ahead);
        book.Repeatable(repeatable);
        return book;
    }
    // Asks `cache` for the picture at a size frame after frame (as a still
    // item is drawn) until it is there; the frames it took, or -1.
    static int FramesUntilThere(frontend::TextureCache& cache, const SizedAsk& a,
                                const frontend::TextureCache::Entry** got) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int frame = 0; std::chrono::steady_clock::now() < until; ++frame) {
            *got = cache.AtPixelSize(a.name, a.width, a.height, a.tint, a.cornerX, a.cornerY);
            if (*got)
                return frame;
            cache.EndFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -1;
    }
    // The texture's pixels, copied unblended into a target and read back.
    std::vector<uint32_t> Pixels(SDL_Texture* t) {
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        SDL_Texture* target =
            SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        SDL_Texture* before = SDL_GetRenderTarget(renderer());
        SDL_SetRenderTarget(renderer(), target);
        SDL_BlendMode mode;
        SDL_GetTextureBlendMode(t, &mode);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer(), t, nullptr, nullptr);
        SDL_SetTextureBlendMode(t, mode);
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        SDL_RenderReadPixels(renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
        SDL_SetRenderTarget(renderer(), before);
        SDL_DestroyTexture(target);
        return px;
    }
};

TEST_F(TextureCacheTest, PicturesDrawnAheadEqualThoseDrawnOnDemand) {
    frontend::TextureCache ahead(renderer(), Book(true));
    frontend::TextureCache onDemand(renderer(), Book(false));
    // A small scale keeps the test short; a change of scale asks again.
    ahead.SetPixelScale(0.5f);
    onDemand.SetPixelScale(0.25f);
    for (int i = 0; i < 40; ++i)
        ahead.EndFrame();
    ahead.SetPixelScale(0.25f);
    ASSERT_FALSE(ahead.Ahead().empty());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ahead.AheadLeft() > 0 && std::chrono::steady_clock::now() < until) {
        const int before = ahead.uploads();
        ahead.EndFrame();
        ASSERT_LE(ahead.uploads() - before, 1) << "one upload a frame";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(ahead.AheadLeft(), 0);
    const int uploads = ahead.uploads();
    for (const std::string& name : ahead.Ahead()) {
        SCOPED_TRACE(name);
        const frontend::TextureCache::Entry* a = ahead.Get(name);
        const frontend::TextureCache::Entry* b = onDemand.Get(name);
        ASSERT_TRUE(a && b);
        EXPECT_FLOAT_EQ(a->scale, b->scale) << "drawn for the scale asked last";
        EXPECT_EQ(a->opaque, b->opaque);
        EXPECT_EQ(a->opaqueMiddle, b->opaqueMiddle);
        EXPECT_FLOAT_EQ(a->slice, b->slice);
        EXPECT_TRUE(Pixels(a->texture) == Pixels(b->texture));
    }
    EXPECT_EQ(ahead.uploads(), uploads) << "all were there before their first use";
}

TEST_F(TextureCacheTest, PicturesAtASizeFromTheWorkerEqualThoseDrawnOnTheMainThread) {
    // A nine-slice composed (tinted, and not), a picture drawn at a size, the
    // own texture recoloured.
    const SizedAsk asks[] = {{"ui/panel", 300, 420, 0xFFFFFFFFu, 24, 24},
                             {"ui/button", 230, 58, 0x40C060E0u, 20, 18},
                             {"ui/gem", 37, 41, 0xFFFFFFFFu, 0, 0},
                             {"icon/hint", 32, 32, 0xC08040FFu, 0, 0}};
    for (const SizedAsk& a : asks) {
        SCOPED_TRACE(a.name);
        frontend::TextureCache worker(renderer(), Book(true));
        frontend::TextureCache mainThread(renderer(), Book(false));
        for (auto* c : {&worker, &mainThread})
            c->SetPixelScale(0.5f);
        const frontend::TextureCache::Entry *w = nullptr, *m = nullptr;
        const int onMain = FramesUntilThere(mainThread, a, &m);
        EXPECT_EQ(onMain, 2) << "asked in three frames running";
        EXPECT_GT(FramesUntilThere(worker, a, &w), onMain) << "uploaded at the end of a frame";
        ASSERT_TRUE(w && m);
        int ww = 0, wh = 0;
        SDL_QueryTexture(w->texture, nullptr, nullptr, &ww, &wh);
        EXPECT_EQ(ww, a.width);
        EXPECT_EQ(wh, a.height);
        EXPECT_EQ(w->opaqueMiddle, m->opaqueMiddle);
        EXPECT_FLOAT_EQ(w->slice, m->slice);
        EXPECT_TRUE(Pixels(w->texture) == Pixels(m->texture));
    }
}

TEST_F(TextureCacheTest, AScriptedRunHasPicturesAtASizeInTheFrameItAskedForThem) {
    frontend::TextureCache cache(renderer(), Book(true, /*repeatable=*/true));
    cache.SetPixelScale(0.5f);
    const frontend::TextureCache::Entry* got = nullptr;
    // Asked steadily in the third frame, waited for at its end: there in the fourth.
    EXPECT_EQ(FramesUntilThere(cache, {"ui/panel", 300, 420, 0xFFFFFFFFu, 24, 24}, &got), 3);
}

TEST_F(TextureCacheTest, ACacheGoneWhileDrawingAheadLeavesTheRendererUsable) {
    for (int round = 0; round < 2; ++round) {
        frontend::TextureCache cache(renderer(), Book(true));
        for (int i = 0; i < 40; ++i) {
            (void)cache.AtPixelSize("ui/panel", 500, 600 + i / 4, 0xFFFFFFFFu, 30, 30);
            cache.EndFrame();  // drawing ahead begins; the cache goes mid-way
        }
    }
    frontend::TextureCache cache(renderer(), Book(false));
    ASSERT_NE(cache.Get("icon/hint"), nullptr);
    EXPECT_EQ(cache.uploads(), 1);
}

}  // namespace
