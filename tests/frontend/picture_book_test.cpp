// Pictures drawn by code: every name of the shared list, the glass and its
// inside, skins by id.
#include "frontend/picture_book.h"
#include "profile/theme_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "base/json.h"
#include "base/resources.h"
#include "frontend/glass_profile.h"

namespace {

TEST(PictureBook, DrawsEveryNameThePlayCodeUses) {
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    const char* names[] = {"tube/glass:classic",
                           "tube/glass:hourglass",
                           "tube/mask:potion",
                           "tube/layer",
                           "tube/mark",
                           "tube/wave0",
                           "tube/wave1",
                           "tube/stream",
                           "lid:2",
                           "bg:0",
                           "skin:1",
                           "skin:2",
                           "fx/confetti",
                           "fx/spark",
                           "fx/border",
                           "ui/panel",
                           "ui/button",
                           "ui/round",
                           "ui/bar",
                           "ui/spinner",
                           "ui/logo",
                           "ui/hand"};
    for (const char* n : names) {
        auto pic = book.Draw(n);
        ASSERT_TRUE(pic) << n;
        EXPECT_GT(pic->bitmap.width, 0) << n;
        EXPECT_EQ(pic->bitmap.pixels.size(),
                  static_cast<size_t>(pic->bitmap.width) * pic->bitmap.height)
            << n;
        EXPECT_EQ(book.Size(n)->x, pic->size.x) << n;
        bool visible = false;
        for (uint32_t p : pic->bitmap.pixels)
            visible = visible || (p >> 24) != 0;
        EXPECT_TRUE(visible) << n;
    }
}

TEST(PictureBook, RefusesNamesAndSkinsItDoesNotHave) {
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    for (const char* n : {"", "tube/nothing", "lid:0" /* a background */, "bg:2" /* a lid */,
                          "bg:999", "lid:x", "skin:-1"}) {
        EXPECT_FALSE(book.Draw(n)) << n;
        EXPECT_FALSE(book.Size(n)) << n;
    }
}

TEST(GlassProfile, TheInsideIsWithinTheGlassAtEveryHeight) {
    for (const char* shape :
         {"classic", "slim", "flask", "round", "square", "hourglass", "potion", "test_tube"}) {
        frontend::GlassShape s;
        s.neck = 0.6f;
        const auto outer = frontend::GlassOutline(shape, s);
        const auto inner = frontend::InsetOutline(outer, 0.045f, s.aspect);
        ASSERT_GE(inner.size(), 2u) << shape;
        EXPECT_NEAR(outer.back().x, 1.0f, 1e-6f) << shape;
        for (size_t i = 1; i < outer.size(); ++i)
            EXPECT_GE(outer[i].x, outer[i - 1].x) << shape;
        for (float v = 0.0f; v <= 1.0f; v += 0.01f) {
            EXPECT_LE(frontend::HalfWidthAt(inner, v), frontend::HalfWidthAt(outer, v) + 1e-5f)
                << shape << " at " << v;
            EXPECT_LE(frontend::HalfWidthAt(outer, v), 0.5f) << shape;
        }
    }
}

TEST(PictureBook, HexColours) {
    struct Case {
        const char* text;
        float r, a;
    };
    for (Case c : {Case{"#FF000080", 1.0f, 128 / 255.0f}, Case{"#00FF00", 0.0f, 1.0f},
                   Case{"red", 0.5f, 0.5f}, Case{"#GG0000", 0.5f, 0.5f}}) {
        frontend::Rgba v = frontend::ParseHexColor(c.text, {0.5f, 0.5f, 0.5f, 0.5f});
        EXPECT_FLOAT_EQ(v.r, c.r) << c.text;
        EXPECT_FLOAT_EQ(v.a, c.a) << c.text;
    }
}

// WCAG 2 contrast of two opaque colours.
double Luminance(const frontend::Rgba& c) {
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(const frontend::Rgba& a, const frontend::Rgba& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every node of a layout document showing `picture`, with its image colour.
void CollectTints(const base::Json& node, const std::string& picture,
                  std::vector<std::pair<std::string, frontend::Rgba>>& out) {
    if (node.contains("image") && node["image"].value("picture", "") == picture) {
        const base::Json& c =
            node["image"].contains("color") ? node["image"]["color"] : base::Json();
        frontend::Rgba tint;
        if (c.is_string()) {
            tint = frontend::ParseHexColor(c.get<std::string>());
        } else if (c.is_array() && c.size() >= 3) {
            tint = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1};
        }
        out.emplace_back(node.value("name", ""), tint);
    }
    for (const char* key : {"nodes", "children"}) {
        if (node.contains(key))
            for (const base::Json& child : node[key])
                CollectTints(child, picture, out);
    }
}

// The "AD" badge as the HUD draws it (the picture times each node's tint):
// its letters must read against the badge, at least 4.5:1.
TEST(PictureBook, TheAdBadgeLettersContrastWithTheBadgeWhereverTheHudShowsIt) {
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    auto pic = book.Draw("ui/ad", 2.0f);
    ASSERT_TRUE(pic);
    // Inside its border, the two commonest opaque colours are the badge's
    // fill and its letters.
    const frontend::Bitmap& bmp = pic->bitmap;
    std::map<uint32_t, int> counts;
    for (int y = bmp.height * 15 / 100; y < bmp.height * 85 / 100; ++y)
        for (int x = bmp.width / 10; x < bmp.width * 9 / 10; ++x)
            if (const uint32_t p = bmp.pixels[static_cast<size_t>(y) * bmp.width + x];
                (p >> 24) == 0xFF)
                ++counts[p];
    std::vector<std::pair<int, uint32_t>> byCount;
    for (auto [colour, n] : counts)
        byCount.emplace_back(n, colour);
    ASSERT_GE(byCount.size(), 2u);
    std::sort(byCount.rbegin(), byCount.rend());
    auto rgba = [](uint32_t p) {
        return frontend::Rgba{(p & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f,
                              ((p >> 16) & 0xFF) / 255.0f, 1};
    };
    const frontend::Rgba badge = rgba(byCount[0].second), letters = rgba(byCount[1].second);

    std::ifstream in(base::resources::Locate("layouts/hud.json"));
    ASSERT_TRUE(in) << "layouts/hud.json";
    std::vector<std::pair<std::string, frontend::Rgba>> tints;
    CollectTints(base::Json::parse(in), "ui/ad", tints);
    ASSERT_GE(tints.size(), 5u) << "the five ad icons of the HUD";
    auto times = [](frontend::Rgba a, frontend::Rgba t) {
        return frontend::Rgba{a.r * t.r, a.g * t.g, a.b * t.b, 1};
    };
    for (const auto& [name, tint] : tints)
        EXPECT_GE(Contrast(times(badge, tint), times(letters, tint)), 4.5) << name;
}

// The lifted tube's outline: a ring round the glass's edge and nothing
// inside it, so the glass under it shows as it is.
TEST(PictureBook, TheOutlineIsARingRoundTheGlassWithNothingInside) {
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    ASSERT_EQ(book.Size("tube/outline:classic:14"), (engine::Vec2{286, 488}));
    auto pic = book.DrawAtPixels("tube/outline:classic:14", 286, 488);
    ASSERT_TRUE(pic);
    auto alpha = [&](int x, int y) { return pic->bitmap.Get(x, y).a; };
    // The classic body is 0.4 of the glass's 258 either side of the middle.
    const int mid = 143, side = 143 + 103;
    for (int y : {150, 244, 350}) {
        EXPECT_GT(alpha(side + 7, y), 0.8f) << "the ring at height " << y;
        EXPECT_EQ(alpha(side - 6, y), 0) << "inside the glass at height " << y;
        EXPECT_EQ(alpha(mid, y), 0) << "the middle at height " << y;
        EXPECT_EQ(alpha(285 - 2, y), 0) << "beyond the ring at height " << y;
        EXPECT_GT(alpha(mid - 103 - 7, y), 0.8f) << "the other side at height " << y;
    }
    EXPECT_GT(alpha(mid, 488 - 7), 0.8f) << "round the bottom";
    EXPECT_EQ(alpha(mid, 488 - 30), 0) << "inside the bottom";
    for (const char* bad : {"tube/outline:classic", "tube/outline:classic:0",
                            "tube/outline:classic:999", "tube/outline::14"}) {
        EXPECT_FALSE(book.Size(bad)) << bad;
        EXPECT_FALSE(book.Draw(bad)) << bad;
    }
}

// Lids are drawn the same at their two ends (the cork's grain lines stay
// inside its round ends).
TEST(PictureBook, LidsAreMirrorImagesEndToEnd) {
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    for (const char* lid : {"lid:2", "lid:32"}) {
        auto pic = book.DrawAtPixels(lid, 200, 75);
        ASSERT_TRUE(pic) << lid;
        int differ = 0;
        for (int y = 0; y < 75; ++y) {
            for (int x = 0; x < 100; ++x) {
                const auto a = pic->bitmap.Get(x, y), b = pic->bitmap.Get(199 - x, y);
                differ += std::abs(a.a - b.a) > 0.1f || std::abs(a.r - b.r) > 0.1f ? 1 : 0;
            }
        }
        EXPECT_LT(differ, 20) << lid << ": " << differ << " pixels differ from their mirror";
    }
}

// The shape of a picture without its colours: its alpha, coarsely (a tint
// alone leaves it the same).
uint64_t ShapeHash(const frontend::Bitmap& b) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t px : b.pixels)
        h = (h ^ ((px >> 24) / 32)) * 1099511628211ull;
    return h;
}

TEST(PictureBook, NoTwoSkinsOfAKindLookAlikeButForTheirColours) {
    const auto skins = meta::SkinPictures();
    frontend::PictureBook book = frontend::PictureBook::Load(skins);
    std::map<uint64_t, int> tubes, lids;
    std::map<std::string, int> scenes;
    for (const engine::SkinPicture& s : skins) {
        const std::string id = std::to_string(s.id);
        if (s.typeSkin == 1) {
            // What the board draws of it: the glass and the decoration over the liquid.
            const std::string key = s.picture.shape + "." + id;
            auto glass = book.DrawAtPixels("tube/glass:" + key, 64, 114);
            auto front = book.DrawAtPixels("tube/front:" + key, 64, 114);
            ASSERT_TRUE(glass && front) << key;
            const uint64_t h = ShapeHash(glass->bitmap) * 31 + ShapeHash(front->bitmap);
            EXPECT_TRUE(tubes.emplace(h, s.id).second)
                << "tube skin " << id << " looks like " << tubes[h] << " on the board";
            ASSERT_TRUE(book.MaskOutline("tube/mask:" + key)) << key;
        } else if (s.typeSkin == 2) {
            auto lid = book.DrawAtPixels("lid:" + id, 80, 30);
            ASSERT_TRUE(lid) << id;
            const uint64_t h = ShapeHash(lid->bitmap);
            EXPECT_TRUE(lids.emplace(h, s.id).second) << "lid " << id << " is lid " << lids[h];
        } else {
            // Backgrounds are opaque: each has a scene or pattern of its own.
            EXPECT_NE(s.picture.pattern, "none") << id;
            EXPECT_TRUE(scenes.emplace(s.picture.pattern, s.id).second)
                << "background " << id << " has the pattern of " << scenes[s.picture.pattern];
        }
    }
    EXPECT_EQ(tubes.size(), 12u);
    EXPECT_EQ(lids.size(), 12u);
}

}  // namespace
