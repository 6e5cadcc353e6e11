// The texture cache's pictures drawn ahead in quiet frames: the same textures
// as drawn on demand, one a frame, and a cache that goes while it is drawing
// ahead leaves nothing behind.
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

class TextureCacheTest : public test_support::OffscreenEngineTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(720, 1280)); }
    SDL_Renderer* renderer() { return display_->renderer(); }
    static frontend::PictureBook Book(bool ahead) {
        auto book = frontend::PictureBook::Load(meta::SkinPictures());
        book.DrawAhead(ahead);
        return book;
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

TEST_F(TextureCacheTest, ACacheGoneWhileDrawingAheadLeavesTheRendererUsable) {
    for (int round = 0; round < 2; ++round) {
        frontend::TextureCache cache(renderer(), Book(true));
        for (int i = 0; i < 40; ++i)
            cache.EndFrame();  // drawing ahead begins; the cache goes mid-way
    }
    frontend::TextureCache cache(renderer(), Book(false));
    ASSERT_NE(cache.Get("icon/hint"), nullptr);
    EXPECT_EQ(cache.uploads(), 1);
}

}  // namespace
