// Authored pictures: the SVG folder, rasterizing at a pixel scale, the PNG
// form a build without librsvg reads, and the glass drawn from its outline.
#include "frontend/svg_pictures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "base/resources.h"
#include "frontend/glass_profile.h"
#include "frontend/picture_book.h"
#include "frontend/png_pictures.h"
#include "profile/theme_data.h"
#include "support/temp_dir.h"

namespace {

std::filesystem::path Pictures() {
    return base::resources::Root() / "pictures";
}

int Alpha(const frontend::Bitmap& b, int x, int y) {
    return static_cast<int>(b.pixels[static_cast<size_t>(y) * b.width + x] >> 24);
}

TEST(SvgPictures, TheGameSPicturesAreAllThereAndDrawAtAnyScale) {
    auto svg = frontend::SvgPictures::Load(Pictures());
    ASSERT_TRUE(svg) << svg.error();
    const char* names[] = {"icon/hint",
                           "icon/undo",
                           "icon/add_tube",
                           "icon/skip",
                           "icon/x3",
                           "icon/replay",
                           "icon/settings",
                           "icon/shop",
                           "icon/map",
                           "icon/home",
                           "icon/close",
                           "ui/ad",
                           "ui/coin",
                           "ui/gem",
                           "ui/lock",
                           "ui/chest",
                           "ui/star",
                           "ui/star_empty",
                           "map/badge_done",
                           "map/badge_current",
                           "map/badge_locked",
                           "ui/panel",
                           "ui/button",
                           "ui/button_pressed",
                           "ui/button_disabled",
                           "ui/round",
                           "ui/bar",
                           "tube/layer",
                           "tube/mark",
                           "tube/wave0",
                           "fx/confetti",
                           "fx/spark"};
    for (const char* n : names) {
        auto info = (*svg)->Find(n);
        ASSERT_TRUE(info) << n;
        auto one = (*svg)->Rasterize(n, 1.0f);
        auto two = (*svg)->Rasterize(n, 2.0f);
        ASSERT_TRUE(one && two) << n;
        EXPECT_EQ(one->width, static_cast<int>(std::lround(info->size.x))) << n;
        EXPECT_EQ(two->width, 2 * one->width) << n;
        EXPECT_EQ(two->height, 2 * one->height) << n;
        int seen = 0;
        for (uint32_t p : two->pixels)
            seen += (p >> 24) > 0;
        EXPECT_GT(seen, 0) << n << " draws nothing";
    }
    // Rounded panels and buttons keep their corners: they carry a slice.
    for (const char* n : {"ui/panel", "ui/button", "ui/bar"})
        EXPECT_GT((*svg)->Find(n)->slice, 0.0f) << n;
    EXPECT_FALSE((*svg)->Find("icon/none"));
}

TEST(SvgPictures, ABrokenFileIsAnErrorNamingItAndAMissingFolderIsEmpty) {
    test_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "icon");
    std::ofstream(dir.path() / "icon" / "bad.svg") << "<svg width=\"10\" height=\"10\"><path d=";
    auto bad = frontend::SvgPictures::Load(dir.path());
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("bad.svg"), std::string::npos) << bad.error();
    std::ofstream(dir.path() / "icon" / "bad.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"/>";
    auto sizeless = frontend::SvgPictures::Load(dir.path());
    ASSERT_FALSE(sizeless);
    EXPECT_NE(sizeless.error().find("width and a height"), std::string::npos) << sizeless.error();
    auto none = frontend::SvgPictures::Load(dir.path() / "nothing");
    ASSERT_TRUE(none);
    EXPECT_TRUE((*none)->Names().empty());
}

// The build step writes PNGs and an index; the PNG source gives back the same
// names, sizes, slices and pixels.
TEST(PngPictures, ReadBackWhatTheBuildStepWrote) {
    auto svg = frontend::SvgPictures::Load(Pictures());
    ASSERT_TRUE(svg) << svg.error();
    test_support::TempDir dir;
    ASSERT_TRUE(frontend::WritePngPictures(**svg, dir.path(), 2.0f));
    auto png = frontend::PngPictures::Load(dir.path());
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ((*png)->Names(), (*svg)->Names());
    for (const char* n : {"ui/panel", "icon/undo", "tube/mark"}) {
        EXPECT_EQ((*png)->Find(n)->size, (*svg)->Find(n)->size) << n;
        EXPECT_EQ((*png)->Find(n)->slice, (*svg)->Find(n)->slice) << n;
        auto a = (*svg)->Rasterize(n, 2.0f);
        auto b = (*png)->Rasterize(n, 1.0f);  // its own resolution whatever is asked
        ASSERT_TRUE(a && b) << n;
        ASSERT_EQ(a->width, b->width) << n;
        ASSERT_EQ(a->height, b->height) << n;
        for (size_t i = 0; i < a->pixels.size(); ++i)
            ASSERT_EQ(a->pixels[i] >> 24, b->pixels[i] >> 24) << n << " pixel " << i;
    }
    // A book on the PNG source draws the authored names as well.
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures(), std::move(*png));
    EXPECT_TRUE(book.Draw("icon/home"));
    EXPECT_TRUE(book.Draw("tube/glass:classic"));
    std::filesystem::remove(dir.path() / "index.json");
    EXPECT_FALSE(frontend::PngPictures::Load(dir.path()));
}

// The web build bakes the skins' generated pictures too: a baked source is
// asked first for any name, and what it gives is of one resolution.
TEST(PngPictures, BakedGeneratedNamesComeFromTheFilesAtTheirOneResolution) {
    class Baked final : public frontend::PictureSource {
      public:
        std::vector<std::string> Names() const override { return {"tube/glass:classic"}; }
        std::optional<frontend::PictureInfo> Find(std::string_view n) const override {
            if (n != "tube/glass:classic")
                return std::nullopt;
            return frontend::PictureInfo{{258, 460}, 0};
        }
        base::Result<frontend::Bitmap> Rasterize(std::string_view, float scale) const override {
            frontend::Bitmap b(static_cast<int>(258 * scale), static_cast<int>(460 * scale));
            std::fill(b.pixels.begin(), b.pixels.end(), 0xFF0000FFu);  // opaque red: not a glass
            return b;
        }
    };
    test_support::TempDir dir;
    ASSERT_TRUE(frontend::WritePngPictures(Baked(), dir.path(), 0.5f));
    auto png = frontend::PngPictures::Load(dir.path());
    ASSERT_TRUE(png) << png.error();
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures(), std::move(*png));
    EXPECT_FALSE(book.Scalable("tube/glass:classic"));
    EXPECT_TRUE(book.Scalable("tube/glass:flask"));  // not baked: drawn from its outline
    auto pic = book.DrawAtPixels("tube/glass:classic", 516, 920);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->bitmap.width, 129);  // as baked, whatever was asked
    EXPECT_EQ(pic->bitmap.pixels[pic->bitmap.pixels.size() / 2], 0xFF0000FFu);
    EXPECT_EQ(pic->size, (engine::Vec2{258, 460}));
}

// The glass is drawn from the same outline the liquid is cut to: across the
// middle row and up the axis, the mask's pixels are covered exactly where
// the outline says, at any scale.
TEST(PictureBook, TheMaskPictureIsTheOutlineAtAnyScale) {
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    const auto* outline = book.MaskOutline("tube/mask:classic");
    ASSERT_TRUE(outline);
    for (float scale : {0.5f, 1.0f, 2.0f}) {
        auto pic = book.Draw("tube/mask:classic", scale);
        ASSERT_TRUE(pic);
        const auto& b = pic->bitmap;
        EXPECT_EQ(b.width, static_cast<int>(std::lround(258 * scale)));
        for (float v : {0.1f, 0.5f, 0.9f}) {
            const float hw = frontend::HalfWidthAt(*outline, v) * b.width;
            const int y = static_cast<int>((1 - v) * b.height);
            EXPECT_GT(Alpha(b, static_cast<int>(b.width / 2 + hw - 2), y), 0) << v << " " << scale;
            EXPECT_EQ(Alpha(b, static_cast<int>(b.width / 2 + hw + 2), y), 0) << v << " " << scale;
        }
        const float bottom = (*outline)[0].x;
        EXPECT_EQ(Alpha(b, b.width / 2, static_cast<int>((1 - bottom) * b.height + 2)), 0);
        EXPECT_GT(Alpha(b, b.width / 2, static_cast<int>((1 - bottom) * b.height - 3)), 0);
    }
}

}  // namespace
