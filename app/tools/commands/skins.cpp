// watersort-tools skins --out FILE [--cell N]
// Draws every skin of assets/config/skins.json as the game draws it, in one
// picture: six to a row in id order, backgrounds whole, tubes and lids on a
// plain tile, so a skin that looks like another shows at a glance.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "frontend/picture_book.h"
#include "profile/theme_data.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace skins_command {

struct Options {
    std::string out;
    int cell = 200;
};

// `src` scaled to fit a `box` x `box` square centred on (cx, cy), over `dst`.
void Paste(frontend::Bitmap& dst, const frontend::Bitmap& src, int cx, int cy, int box) {
    if (src.width <= 0 || src.height <= 0)
        return;
    const float k =
        std::min(static_cast<float>(box) / src.width, static_cast<float>(box) / src.height);
    const int w = std::max(1, static_cast<int>(src.width * k));
    const int h = std::max(1, static_cast<int>(src.height * k));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = cx - w / 2 + x, dy = cy - h / 2 + y;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height)
                continue;
            const frontend::Rgba c = src.Get(std::min(src.width - 1, static_cast<int>(x / k)),
                                             std::min(src.height - 1, static_cast<int>(y / k)));
            dst.Blend(dx, dy, {c.r, c.g, c.b, 1}, c.a);
        }
    }
}

int Run(const Options& o) {
    const auto skins = meta::SkinPictures();
    if (skins.empty()) {
        std::fprintf(stderr, "skins: assets/config/skins.json has no skins\n");
        return tools_app::kExitFailure;
    }
    const frontend::PictureBook book = frontend::PictureBook::Load(skins);
    constexpr int kPerRow = 6;
    const int cell = std::clamp(o.cell, 60, 600);
    const int rows = (static_cast<int>(skins.size()) + kPerRow - 1) / kPerRow;
    frontend::Bitmap sheet(kPerRow * cell, rows * cell);
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x)
            sheet.Set(x, y, {0.16f, 0.19f, 0.33f, 1});
    }
    for (size_t i = 0; i < skins.size(); ++i) {
        const int col = static_cast<int>(i) % kPerRow, row = static_cast<int>(i) / kPerRow;
        const int cx = col * cell + cell / 2, cy = row * cell + cell / 2;
        // The plain tile behind tubes and lids, a shade lighter than the sheet.
        for (int y = cy - cell / 2 + 4; y < cy + cell / 2 - 4; ++y) {
            for (int x = cx - cell / 2 + 4; x < cx + cell / 2 - 4; ++x)
                sheet.Set(x, y, {0.27f, 0.31f, 0.5f, 1});
        }
        const std::string name = "skin:" + std::to_string(skins[i].id);
        auto pic = book.Draw(name, static_cast<float>(cell) / 100.0f);
        if (!pic) {
            std::fprintf(stderr, "skins: skin %d could not be drawn\n", skins[i].id);
            return tools_app::kExitFailure;
        }
        Paste(sheet, pic->bitmap, cx, cy, cell - 24);
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(sheet.pixels.data(), sheet.width, sheet.height, 32,
                                           sheet.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) {
        std::fprintf(stderr, "skins: %s\n", SDL_GetError());
        return tools_app::kExitFailure;
    }
    const int rc = IMG_SavePNG(s, o.out.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        std::fprintf(stderr, "skins: cannot write %s: %s\n", o.out.c_str(), IMG_GetError());
        return tools_app::kExitFailure;
    }
    std::printf("%s: %zu skins\n", o.out.c_str(), skins.size());
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "skins", "draws every skin of assets/config/skins.json into one PNG sheet",
    [](CLI::App& cmd) -> std::function<int()> {
        auto o = std::make_shared<Options>();
        cmd.add_option("--out", o->out, "the PNG file to write")->required();
        cmd.add_option("--cell", o->cell, "the size of one skin's square in pixels (200)");
        return [o] { return Run(*o); };
    });

}  // namespace skins_command
}  // namespace
