// The ads table fitted to the window: narrower cells on a narrow window,
// the title over the empty cells after it, every text inside its room.
#include "frontend/grid_fit.h"

#include <gtest/gtest.h>

namespace {

// The ads table as its model fills it (two networks).
engine::DebugGrid AdsLikeGrid() {
    engine::DebugGrid g;
    auto act = [] {};
    g.cells = {{"VevodiRazuruz is disable", "", "", "", "LOG"},
               {"Network", "Open", "Inter", "Reward", "Banner"},
               {"Max", "", "READY [1]", "WAIT_LOADING [12]", ""},
               {"AdMob", "READY [1]", "", "", "READY [1]"},
               {"Ready", "Show", "Show", "Show", "Show"}};
    g.actions = {{nullptr, nullptr, nullptr, nullptr, act}, {}, {}, {}, {act, act, act, act, act}};
    g.smallRows = {false, false, true, true, false};
    return g;
}

// DejaVu Sans Bold is about 0.62 of its size wide per character.
float Measure(std::string_view text) {
    return 0.62f * static_cast<float>(text.size());
}

TEST(GridFit, TheAdsTableFitsEveryWindowWidthWithItsTextsInsideTheirCells) {
    const engine::DebugGrid g = AdsLikeGrid();
    for (float width : {340.0f, 680.0f, 1900.0f}) {
        frontend::GridFitDef def{width, 4, 4, Measure};
        const frontend::GridFit fit = frontend::FitGrid(g, def);
        EXPECT_LE(5 * (fit.cellWidth + 2 * def.cellPadding) + 6, width + 0.01f) << width;
        EXPECT_LE(fit.cellWidth, g.cellWidth) << "never wider than the grid asks";
        ASSERT_EQ(fit.spans.size(), g.cells.size());
        EXPECT_EQ(fit.spans[0], (std::vector<int>{4, 0, 0, 0, 1}))
            << "the title spans the empty cells";
        for (size_t r = 0; r < g.cells.size(); ++r) {
            const float size = fit.rowTextSize[r];
            EXPECT_LE(size, g.smallRows[r] ? g.smallTextSize : g.textSize);
            for (size_t c = 0; c < g.cells[r].size(); ++c) {
                const int span = fit.spans[r][c];
                if (span == 0)
                    continue;
                const bool button = c < g.actions[r].size() && g.actions[r][c];
                const float room = button ? frontend::kGridButtonWidth * fit.cellWidth - 2 * 4
                                          : fit.SpanWidth(span, def.cellPadding);
                EXPECT_LE(Measure(g.cells[r][c]) * size, room + 0.01f)
                    << width << " '" << g.cells[r][c] << "'";
            }
        }
    }
    // Wide enough, the texts keep the sizes the table asks for.
    const frontend::GridFit wide = frontend::FitGrid(g, {1900, 4, 4, Measure});
    EXPECT_FLOAT_EQ(wide.cellWidth, g.cellWidth);
    EXPECT_FLOAT_EQ(wide.rowTextSize[1], g.textSize);
}

}  // namespace
