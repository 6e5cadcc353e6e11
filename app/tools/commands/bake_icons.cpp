// watersort-tools bake-icons --svg FILE --maskable FILE --out DIR
// The web page's app icons (manifest.webmanifest): the SVG icon drawn as PNG
// at the sizes browsers install from (192 and 512 pixels), and its maskable
// form (full-bleed, its drawing inside the safe circle) at the same sizes.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/resources.h"
#include "frontend/png_file.h"
#include "frontend/svg_pictures.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace bake_icons_command {

constexpr int kSizes[] = {192, 512};

struct Options {
    std::string svg;
    std::string maskable;
    std::string out;
};

base::Result<void> Write(const std::string& svgFile, const std::string& stem,
                         const std::filesystem::path& out) {
    auto text = base::resources::ReadFile(svgFile);
    if (!text)
        return base::MakeError(text.error());
    for (int size : kSizes) {
        auto bitmap = frontend::RasterizeSvg(*text, size, size);
        if (!bitmap)
            return base::MakeError(svgFile + ": " + bitmap.error());
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(bitmap->pixels.data(), size, size, 32, size * 4,
                                               SDL_PIXELFORMAT_RGBA32);
        if (!s)
            return base::MakeError(std::string("cannot make a surface: ") + SDL_GetError());
        auto saved = frontend::SavePngFile(s, out / (stem + "-" + std::to_string(size) + ".png"));
        SDL_FreeSurface(s);
        if (!saved)
            return saved;
    }
    return {};
}

int Bake(const Options& o) {
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    for (const auto& [file, stem] : {std::pair{o.svg, "icon"}, std::pair{o.maskable, "icon-maskable"}}) {
        if (auto ok = Write(file, stem, o.out); !ok) {
            std::fprintf(stderr, "watersort-tools bake-icons: %s\n", ok.error().c_str());
            return tools_app::kExitFailure;
        }
    }
    std::printf("icons at 192 and 512 pixels in %s\n", o.out.c_str());
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "bake-icons", "draw the web page's app icons as PNG (192 and 512 pixels, plain and maskable)",
    [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("--svg", o->svg, "the icon")->required()->check(CLI::ExistingFile);
        cmd.add_option("--maskable", o->maskable, "its maskable form")
            ->required()
            ->check(CLI::ExistingFile);
        cmd.add_option("--out", o->out, "folder written (made if missing)")->required();
        return [o] { return Bake(*o); };
    });

}  // namespace bake_icons_command
}  // namespace
