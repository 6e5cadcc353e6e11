// The settings popup and the star popup in a real window (offscreen driver),
// tapped at the pixels the headless `ui` rectangles give for the same shape:
// the switches land in the store, the star popup walks to its thank-you view
// and every popup is left again.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/json.h"
#include "core/data_dir.h"
#include "core/sqlite_settings_store.h"
#include "support/test_support.h"
#include "support/window_shot.h"

#include "windowed_fixture.h"

namespace {

namespace fs = std::filesystem;

using windowed::kShapes;
using windowed::Name;
using windowed::Shape;

class WindowedSettings : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort"))
            GTEST_SKIP() << "the game is not built";
    }
    // A data folder whose player was asked for notifications already.
    fs::path Data(const std::string& name) {
        const fs::path d = dir.path() / name / "data";
        fs::create_directories(d);
        auto store = core::OpenSqliteSettingsStore(d / core::kSettingsFileName);
        EXPECT_TRUE(store.ok()) << store.error();
        if (store.ok())
            (*store)->SetInt("RequestNotification", 1);
        return d.parent_path();
    }
    // Centres of the reachable widgets after each `ui` of the script.
    std::map<std::string, std::string> Centres(Shape s, const std::string& script) {
        const fs::path d = Data("ui-" + Name(s));
        std::ofstream(d / "ui.txt") << script;
        const auto r = test_support::RunGameOffscreen(
            "--headless --script '" + (d / "ui.txt").string() + "'", d, s.w, s.h);
        EXPECT_EQ(r.code, 0) << r.err;
        std::map<std::string, std::string> at;
        std::istringstream lines(r.out);
        for (std::string l; std::getline(lines, l);) {
            if (l.rfind("{\"widgets\"", 0) != 0)
                continue;
            const base::Json ui = base::Json::parse(l);
            for (const base::Json& w : ui["widgets"]) {
                if (!w.value("active", false) || !w.value("reachable", false))
                    continue;
                const auto& rc = w["rect"];
                at[w["name"].get<std::string>()] =
                    std::to_string(static_cast<int>(rc[0].get<float>() + rc[2].get<float>() / 2)) +
                    "," +
                    std::to_string(static_cast<int>(rc[1].get<float>() + rc[3].get<float>() / 2));
            }
        }
        return at;
    }
    static int Stored(const fs::path& run, const char* key) {
        auto store = core::OpenSqliteSettingsStore(run / "data" / core::kSettingsFileName);
        return store.ok() ? (*store)->GetInt(key, -1) : -2;
    }
    test_support::TempDir dir;
};

TEST_P(WindowedSettings, TheSwitchesAndTheStarPopupAnswerClicksWhereTheyAreDrawn) {
    {
        const Shape s = GetParam();
        auto at = Centres(s,
                          "wait 1\nui\npress btnSetting\nwait 0.5\nui\npress btnStars\nwait 0.5\n"
                          "ui\npress btnStar3\nwait 0.7\nui\npress btnSendFeedback\nui\n");
        for (const char* n : {"btnSetting", "btnSound", "btnColourSymbols", "btnCloseSetting",
                              "btnStars", "btnStar3", "btnSendFeedback", "btnThankOk"})
            ASSERT_TRUE(at.count(n)) << n << " is reachable";
        // The splash takes about 2.5 s; the game's first frames follow.
        const fs::path run = Data("run-" + Name(s));
        const fs::path png = run / "shot.png";
        const auto r = test_support::RunGameOffscreen(
            "--click 3.5:" + at["btnSetting"] + " --click 4.1:" + at["btnSound"] +
                " --click 4.4:" + at["btnColourSymbols"] + " --click 4.7:" + at["btnStars"] +
                " --click 5.3:" + at["btnStar3"] + " --click 6:" + at["btnSendFeedback"] +
                " --click 6.3:" + at["btnThankOk"] + " --screenshot '" + png.string() +
                "' --after 7",
            run, s.w, s.h);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Stored(run, "opensound"), 1);
        EXPECT_EQ(Stored(run, "colour_symbols"), 1);
        EXPECT_EQ(Stored(run, "rated"), -1) << "three stars send nobody to review";
        // Every popup left again: the window's middle is not a panel's white.
        test_support::Shot shot(png);
        ASSERT_TRUE(shot.ok());
        const auto px = shot.At(shot.width() / 2, shot.height() / 2);
        EXPECT_FALSE(px.r > 240 && px.g > 240 && px.b > 240) << "a popup is still open";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowedSettings, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
