// The software renderer's pixel loops against SDL's own blitters, one call
// at a time: a 600 x 800 ARGB8888 picture (every alpha) onto a 720 x 1280
// RGB888 window, as SDL's software renderer draws a popup's panel; processor
// time per call and per pixel, the best of a few rounds.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "frontend/soft_raster.h"

namespace {

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The best mean of 5 rounds of `n` calls.
double BestMs(int n, const std::function<void()>& call);

using frontend::raster::Rows;
constexpr Rows kPaths[] = {Rows::Plain, Rows::Sse2, Rows::Avx2};
constexpr const char* kPathNames[] = {"plain", "SSE2", "AVX2"};

// Our loops on each row path this processor runs, ns a pixel; the widest
// path is left in use.
void PrintOurs(double px, const std::function<void()>& call) {
    const Rows widest = frontend::raster::RowsInUse();
    for (int i = 0; i < 3; ++i) {
        if (!frontend::raster::UseRows(kPaths[i]))
            continue;
        const double ms = BestMs(20, call);
        std::printf("   %s %6.3f ms (%5.2f ns/px)", kPathNames[i], ms, ms * 1e6 / px);
    }
    frontend::raster::UseRows(widest);
    std::printf("\n");
}

double BestMs(int n, const std::function<void()>& call) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const double t0 = CpuMs();
        for (int i = 0; i < n; ++i)
            call();
        best = std::min(best, (CpuMs() - t0) / n);
    }
    return best;
}

}  // namespace

int main() {
    constexpr int kW = 720, kH = 1280, kPw = 600, kPh = 800;
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = window ? SDL_CreateSoftwareRenderer(window) : nullptr;
    if (!sdl) {
        std::fprintf(stderr, "bench: no software renderer: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<uint32_t> pic(static_cast<size_t>(kPw) * kPh);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<uint32_t>((i * 7) % 256) << 24 |
                 static_cast<uint32_t>(i * 2654435761u) >> 8;
    SDL_Texture* tex =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kPw, kPh);
    SDL_UpdateTexture(tex, nullptr, pic.data(), kPw * 4);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    std::vector<uint32_t> ours(static_cast<size_t>(kW) * kH, 0xFF336699u);
    const frontend::raster::Target target{ours.data(), kW, kH, kW * 4};
    const frontend::raster::Source source{pic.data(), kPw, kPh, kPw * 4};
    const frontend::raster::Rect all = frontend::raster::Whole(target);

    struct Case {
        const char* name;
        float w, h;
        uint8_t alpha;
        bool blend;
    };
    const Case cases[] = {
        {"copy 1:1, blended", kPw, kPh, 255, true},
        {"copy 1:1, blended, alpha 128", kPw, kPh, 128, true},
        {"copy scaled 1.1, blended", kPw * 1.1f, kPh * 1.1f, 255, true},
        {"copy scaled 1.1, blended, alpha 128", kPw * 1.1f, kPh * 1.1f, 128, true},
        {"copy 1:1, not blended", kPw, kPh, 255, false},
    };
    std::printf("(processor time a call; ns a pixel drawn; SDL %d.%d.%d software renderer)\n",
                SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL);
    for (const Case& c : cases) {
        const SDL_FRect dst{40, 200, c.w, c.h};
        const double px = static_cast<double>(static_cast<int>(c.w)) * static_cast<int>(c.h);
        SDL_SetTextureAlphaMod(tex, c.alpha);
        SDL_SetTextureBlendMode(tex, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        const double sdlMs = BestMs(20, [&] {
            SDL_RenderCopyF(sdl, tex, nullptr, &dst);
            SDL_RenderFlush(sdl);
        });
        frontend::raster::CopyDef def;
        def.src = {0, 0, kPw, kPh};
        def.dst = {dst.x, dst.y, dst.w, dst.h};
        def.mod.a = c.alpha;
        def.blend = c.blend;
        std::printf("%-40s SDL %6.3f ms (%5.2f ns/px)  ours:", c.name, sdlMs, sdlMs * 1e6 / px);
        PrintOurs(px, [&] { frontend::raster::Copy(target, all, source, def); });
    }
    // A popup's dimmer: the whole window, blended.
    const double px = static_cast<double>(kW) * kH;
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl, 10, 16, 40, 160);
    const double sdlFill = BestMs(20, [&] {
        SDL_RenderFillRect(sdl, nullptr);
        SDL_RenderFlush(sdl);
    });
    std::printf("%-40s SDL %6.3f ms (%5.2f ns/px)  ours:", "fill the window, blended", sdlFill,
                sdlFill * 1e6 / px);
    PrintOurs(px, [&] {
        frontend::raster::Fill(target, all, {0, 0, kW, kH}, {10, 16, 40, 160}, true);
    });
    // Turned pictures, radial fills and liquid in a glass: two triangles.
    std::vector<SDL_Vertex> quad(6);
    std::vector<frontend::raster::Vertex> ourQuad(6);
    const float xs[6] = {40, 640, 640, 40, 640, 40}, ys[6] = {200, 260, 1060, 200, 1060, 1000};
    const float us[6] = {0, 1, 1, 0, 1, 0}, vs[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        quad[i] = {{xs[i], ys[i]}, {255, 255, 255, 255}, {us[i], vs[i]}};
        ourQuad[i] = {xs[i], ys[i], us[i], vs[i]};
    }
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    const double triPx = 600.0 * 800;
    const double sdlTri = BestMs(20, [&] {
        SDL_RenderGeometry(sdl, tex, quad.data(), 6, nullptr, 0);
        SDL_RenderFlush(sdl);
    });
    std::printf("%-40s SDL %6.3f ms (%5.2f ns/px)  ours:", "two textured triangles, blended",
                sdlTri, sdlTri * 1e6 / triPx);
    PrintOurs(triPx, [&] {
        frontend::raster::Triangles(target, all, &source, ourQuad.data(), 6, {}, true);
    });
    std::printf("%-40s", "two textured triangles, alpha 128");
    PrintOurs(triPx, [&] {
        frontend::raster::Triangles(target, all, &source, ourQuad.data(), 6, {255, 255, 255, 128},
                                    true);
    });
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(window);
    return 0;
}
