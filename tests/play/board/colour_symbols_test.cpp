// The colour symbols on the tube views: one distinct symbol per colour, on
// every shown layer, none under the mark of a hidden layer, inside the glass
// while a tube tilts and pours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "play/board/colour_symbols.h"
#include "play/session/gameplay_manager.h"
#include "support/game_session.h"

namespace {

class ColourSymbols : public test_support::GameSessionTest {
  protected:
    engine::Engine& E() { return session->engine(); }
    // Colour id → the symbols shown on its layers.
    std::map<int32_t, std::set<std::string>> ShownSymbols() {
        std::map<int32_t, std::set<std::string>> out;
        for (gameplay::BottleControl* b : gm().bottleControls) {
            for (size_t i = 0; i < b->objSymbol.size(); ++i) {
                if (E().ActiveSelf(b->objSymbol[i]))
                    out[b->idWater[i]].insert(E().Get(b->objSymbol[i])->image->sprite);
            }
        }
        return out;
    }
};

TEST(SymbolPictures, SixteenDistinctShapesOneAColour) {
    std::set<std::string> names, files;
    for (int32_t id = 1; id <= gameplay::kSymbolCount; ++id) {
        const std::string name = gameplay::SymbolPicture(id);
        names.insert(name);
        std::ifstream f(std::filesystem::path(WATERSORT_ASSETS_DIR) / "pictures" / (name + ".svg"));
        ASSERT_TRUE(f) << name;
        std::stringstream text;
        text << f.rdbuf();
        files.insert(text.str());
    }
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(files.size(), 16u) << "every picture its own shape";
    EXPECT_EQ(gameplay::SymbolPicture(0), "");
    EXPECT_EQ(gameplay::SymbolPicture(kHiddenLayer), "");
}

TEST_F(ColourSymbols, EveryLayerOfFourteenColoursShowsItsOwnSymbolWhenSwitchedOn) {
    core::Settings().SetInt("colour_symbols", 1);
    StartLevel(test_support::LevelJson(
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 1, 2}, {0, 0, 0, 0}}));
    Run("wait 0.5");
    const auto shown = ShownSymbols();
    ASSERT_EQ(shown.size(), 14u);
    std::set<std::string> all;
    for (const auto& [id, symbols] : shown) {
        EXPECT_EQ(symbols.size(), 1u) << "colour " << id << " has one symbol";
        all.insert(*symbols.begin());
    }
    EXPECT_EQ(all.size(), 14u) << "no two colours share a symbol";
    gm().SetColourSymbols(false);
    EXPECT_TRUE(ShownSymbols().empty());
}

TEST_F(ColourSymbols, HiddenLayersKeepTheirMarkAndShowNoSymbol) {
    core::Settings().SetInt("colour_symbols", 1);
    StartLevel(test_support::LevelJson({{1, 2, 1, 2}, {2, 1, 2, 1}, {0, 0, 0, 0}}, 1));
    Run("wait 0.5");
    for (gameplay::BottleControl* b : gm().bottleControls) {
        for (size_t i = 0; i < b->objSymbol.size() && i < b->objMark.size(); ++i)
            EXPECT_FALSE(E().ActiveSelf(b->objMark[i]) && E().ActiveSelf(b->objSymbol[i]));
    }
    // Only the top layers are revealed: one symbol per tube with liquid.
    int symbols = 0;
    for (const auto& [id, s] : ShownSymbols())
        symbols += static_cast<int>(s.size());
    EXPECT_EQ(symbols, 2);
    // A pour brings the next layer to light: its symbol shows once it is seen.
    Run("tap 0\ntap 2\nwait 3");
    int after = 0;
    for (gameplay::BottleControl* b : gm().bottleControls) {
        for (size_t i = 0; i < b->idWater.size(); ++i) {
            const bool seen = b->idWater[i] != kEmptySlot && !E().ActiveSelf(b->objMark[i]);
            EXPECT_EQ(E().ActiveSelf(b->objSymbol[i]), seen) << "layer " << i;
            after += E().ActiveSelf(b->objSymbol[i]);
        }
    }
    EXPECT_GT(after, 2);
}

TEST_F(ColourSymbols, SymbolsStayInsideTheGlassWhileTheTubeTiltsAndPours) {
    core::Settings().SetInt("colour_symbols", 1);
    StartLevel(test_support::LevelJson({{1, 1, 2, 2}, {1, 1, 0, 0}, {0, 0, 0, 0}}));
    Run("wait 0.5\ntap 0\ntap 1");
    gameplay::BottleControl* source = gm().bottleControls[0];
    int checked = 0;
    for (int frame = 0; frame < 90; ++frame) {
        E().Step(gameplay::HeadlessSession::kFrame);
        for (size_t i = 0; i < source->objSymbol.size(); ++i) {
            const engine::NodeId s = source->objSymbol[i];
            if (!E().ActiveSelf(s))
                continue;
            const engine::Node* mask = E().Get(source->imgBottleMask);
            const engine::Vec2 p = E().WorldToLocal(source->imgBottleMask, E().WorldPosition(s));
            EXPECT_LE(std::abs(p.x), mask->size.x / 2) << "frame " << frame;
            EXPECT_LE(std::abs(p.y), mask->size.y / 2) << "frame " << frame;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

}  // namespace
