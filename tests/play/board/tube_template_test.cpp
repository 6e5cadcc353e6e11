#include "play/board/tube_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include <fstream>

#include "base/log.h"
#include "base/resources.h"
#include "core/config.h"
#include "play/board/palette.h"
#include "profile/theme_data.h"
#include "support/test_support.h"

namespace {

using gameplay::TubeTemplate;

TEST(TubeTemplate, AuthoredTemplatesCoverEveryLookup) {
    core::config::Reload();
    base::log::StartCapture();
    const auto table = gameplay::LoadTubeTemplates(8);
    const auto lines = base::log::StopCapture();
    for (const auto& l : lines)
        EXPECT_LT(l.level, base::LogLevel::Warning) << l.text;
    ASSERT_EQ(table.pages.size(), 2u);
    EXPECT_EQ(table.pages[0].size(), 6u);
    // Every tube skin the gallery offers has its own template (its own glass on
    // the board), of its own shape.
    std::map<int32_t, std::string> tubeSkins;
    for (const engine::SkinPicture& s : meta::SkinPictures()) {
        if (s.typeSkin == 1)
            tubeSkins[s.id] = s.picture.shape;
    }
    std::map<int32_t, std::string> templated;
    for (const auto& page : table.pages) {
        for (const TubeTemplate& t : page) {
            EXPECT_TRUE(templated.emplace(t.skin, t.name).second) << "skin " << t.skin << " twice";
            EXPECT_EQ(gameplay::GlassKey(t), t.name + "." + std::to_string(t.skin));
        }
    }
    EXPECT_EQ(templated, tubeSkins);
    EXPECT_EQ(table.pages[1][0].variant, gameplay::TubeVariant::Bottle1Control);
    for (const auto& page : table.pages) {
        for (const auto& t : page)
            EXPECT_TRUE(gameplay::CheckTubeTemplate(t, 8).ok()) << t.name;
    }
}

TEST(TubeTemplate, CheckNamesWhatIsMissing) {
    struct Case {
        void (*edit)(TubeTemplate&);
        int capacity;
        const char* needle;
    };
    const Case cases[] = {
        {[](TubeTemplate&) {}, 8, nullptr},
        {[](TubeTemplate&) {}, 9, "layer boxes"},
        {[](TubeTemplate& t) { t.angleClamp2.resize(5); }, 4, nullptr},  // 0..4 for capacity 4
        {[](TubeTemplate& t) { t.angleClamp2.resize(4); }, 4, "angle tables need 5"},
        // Capacity 2: a 1-slot tube looks up entry k + 2, up to 3.
        {[](TubeTemplate& t) { t.angleClamp1.resize(3); }, 2, "angle tables need 4"},
        {[](TubeTemplate& t) { t.trsOtherBottle.resize(1); }, 4, "trsOtherBottle"},
        {[](TubeTemplate& t) { t.variant = gameplay::TubeVariant::Bottle1Control; }, 4,
         "trsClampHigh1"},
        // Authored numbers out of bounds.
        {[](TubeTemplate& t) { t.layerBoxCount = 100000000; }, 4, "layerBoxCount 100000000"},
        {[](TubeTemplate& t) { t.glassWidth = 0; }, 4, "glassWidth"},
        {[](TubeTemplate& t) { t.layerWidth = std::numeric_limits<float>::infinity(); }, 4,
         "layerWidth"},
        {[](TubeTemplate& t) { t.trsPar[1].y = std::nanf(""); }, 4, "a point lies outside"},
        {[](TubeTemplate& t) { t.trsOtherBottle[0].x = 1e6f; }, 4, "a point lies outside"},
        {[](TubeTemplate& t) { t.angleClamp1[2] = 720; }, 4, "outside -360 to 360 degrees"},
    };
    for (const Case& c : cases) {
        TubeTemplate t;
        c.edit(t);
        auto r = gameplay::CheckTubeTemplate(t, c.capacity);
        if (c.needle == nullptr) {
            EXPECT_TRUE(r.ok()) << r.error();
        } else {
            ASSERT_FALSE(r.ok()) << c.needle;
            EXPECT_NE(r.error().find(c.needle), std::string::npos) << r.error();
        }
    }
}

class BrokenAssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = base::resources::Root();
        std::filesystem::create_directories(dir_.path() / "config");
        base::resources::SetRoot(dir_.path());
        core::config::Reload();
    }
    void TearDown() override {
        base::resources::SetRoot(saved_);
        core::config::Reload();
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_.path() / "config" / name) << text;
        core::config::Reload();
    }
    test_support::TempDir dir_;
    std::filesystem::path saved_;
};

TEST_F(BrokenAssetsTest, BadTubeFilesFallBackToTheBuiltInTube) {
    for (const char* text : {"", "{", R"({"pages":[]})", R"({"pages":[[{"layerBoxCount":"x"}]]})",
                             R"({"pages":[[{"angleClamp1":[40]}]]})"}) {
        if (*text)
            Write("tubes.json", text);
        base::log::StartCapture();
        const auto table = gameplay::LoadTubeTemplates(4);
        const auto lines = base::log::StopCapture();
        ASSERT_EQ(table.pages.size(), 1u) << text;
        EXPECT_EQ(table.pages[0][0].name, "classic");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().level, base::LogLevel::Error) << text;
    }
    // Missing keys keep the built-in values.
    Write("tubes.json", R"({"pages":[[{"name":"short","layerWidth":100}]]})");
    const auto table = gameplay::LoadTubeTemplates(4);
    EXPECT_EQ(table.pages[0][0].name, "short");
    EXPECT_EQ(table.pages[0][0].angleClamp1, TubeTemplate{}.angleClamp1);
}

TEST_F(BrokenAssetsTest, BadPaletteFallsBackToTheBuiltInOne) {
    for (const char* text :
         {R"({"colors":[]})", R"({"colors":[{"rgba":[300,0,0]}]})", R"({"colors":[[1,2]]})"}) {
        Write("palette.json", text);
        base::log::StartCapture();
        EXPECT_EQ(gameplay::LoadPalette().colors(), gameplay::BuiltInPalette().colors()) << text;
        base::log::StopCapture();
    }
    Write("palette.json", R"({"colors":[[1,2,3],{"rgba":[4,5,6,7]}]})");
    EXPECT_EQ(gameplay::LoadPalette().colors(),
              (std::vector<gameplay::Color>{{1, 2, 3, 255}, {4, 5, 6, 7}}));
}

TEST(SkinPick, OutOfRangeFallsBackToFirstEntries) {
    const std::vector<std::vector<int>> pages{{10, 11, 12}, {20}};
    struct Case {
        int page, entry, expected;
    };
    for (const Case& c : {Case{0, 2, 12}, Case{1, 0, 20}, Case{1, 5, 20}, Case{2, 0, 10},
                          Case{-1, 1, 10}, Case{0, -1, 10}}) {
        EXPECT_EQ(gameplay::PickSkin(pages, c.page, c.entry), c.expected)
            << c.page << "," << c.entry;
    }
}

TEST(TubeTemplate, GlassSize) {
    const TubeTemplate t;
    struct Case {
        int slots, capacity;
        float fill;
    };
    for (const Case& c : {Case{4, 4, 1}, Case{5, 5, 1}, Case{1, 4, 0.25f}}) {
        const auto g = gameplay::GlassFor(t, 400, c.slots, c.capacity);
        EXPECT_FLOAT_EQ(g.width, 258);
        EXPECT_FLOAT_EQ(g.height, 460);
        EXPECT_FLOAT_EQ(g.fill, c.fill);
    }
}

TEST(TubeTemplate, ExtraTubeMouthIsLowered) {
    EXPECT_FLOAT_EQ(gameplay::MouthY(400, 60, 1, 4), -115);
    EXPECT_FLOAT_EQ(gameplay::MouthY(400, 60, 4, 4), 230);  // grown to full size: the normal mouth
    TubeTemplate t;
    gameplay::LowerMouth(t, 400, 2, 4);
    EXPECT_EQ(t.trsPar[1], (gameplay::Point2{120, 0}));
    EXPECT_EQ(t.trsPar[2], (gameplay::Point2{-120, 0}));
    EXPECT_EQ(t.trsClampHigh[0], (gameplay::Point2{120, 0}));
    EXPECT_EQ(t.trsClampHigh[1], (gameplay::Point2{-120, 0}));
}

}  // namespace
