// watersort-tools bake-pictures --out DIR [--scale S]
// Every picture the game draws (the authored SVGs and the skins' generated
// glasses, outlines, lids and backgrounds) rasterized once into PNG files
// with their index, for the web build, which has no librsvg.
#include <cstdio>
#include <memory>
#include <string>

#include "frontend/picture_book.h"
#include "frontend/png_pictures.h"
#include "profile/theme_data.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace bake_pictures_command {

// The outline rings a board can ask for: the tube's outline width (14) grown
// on boards drawn smaller, rounded (play/board/bottle_control.cpp); boards
// of the pack stay under 26.
constexpr int kMinRing = 14;
constexpr int kMaxRing = 26;

// The picture book seen as a picture source, with the outline names it draws
// on demand listed too.
class BookSource final : public frontend::PictureSource {
  public:
    explicit BookSource(frontend::PictureBook book) : book_(std::move(book)) {
        names_ = book_.Names();
        const std::string prefix = "tube/glass:";
        for (const std::string& n : book_.Names()) {
            if (n.rfind(prefix, 0) != 0)
                continue;
            for (int ring = kMinRing; ring <= kMaxRing; ++ring)
                names_.push_back("tube/outline:" + n.substr(prefix.size()) + ":" +
                                 std::to_string(ring));
        }
    }
    std::vector<std::string> Names() const override { return names_; }
    std::optional<frontend::PictureInfo> Find(std::string_view name) const override {
        auto size = book_.Size(name);
        if (!size)
            return std::nullopt;
        return frontend::PictureInfo{*size, book_.Slice(name)};
    }
    base::Result<frontend::Bitmap> Rasterize(std::string_view name,
                                             float pixelScale) const override {
        auto pic = book_.Draw(name, pixelScale);
        if (!pic)
            return base::MakeError("picture \"" + std::string(name) + "\" does not draw");
        return std::move(pic->bitmap);
    }

  private:
    frontend::PictureBook book_;
    std::vector<std::string> names_;
};

struct Options {
    std::string out;
    float scale = 1.25f;
};

int Bake(const Options& o) {
    const BookSource source(frontend::PictureBook::Load(meta::SkinPictures()));
    if (auto ok = frontend::WritePngPictures(source, o.out, o.scale); !ok) {
        std::fprintf(stderr, "watersort-tools bake-pictures: %s\n", ok.error().c_str());
        return tools_app::kExitFailure;
    }
    std::printf("%zu pictures at %.2f pixels per unit in %s\n", source.Names().size(), o.scale,
                o.out.c_str());
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "bake-pictures", "rasterize every picture into PNG files (the web build's pictures)",
    [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("--out", o->out, "folder written (made if missing)")->required();
        cmd.add_option("--scale", o->scale, "pixels per canvas unit (default 1.25)")
            ->check(CLI::Range(0.25, 4.0));
        return [o] { return Bake(*o); };
    });

}  // namespace bake_pictures_command
}  // namespace
