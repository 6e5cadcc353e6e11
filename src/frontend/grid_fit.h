#pragma once
// How a grid of the developer panel (the ads table) fits the window: cells
// narrow to the width there is (never wider than the grid asks), a text
// spills over the empty cells after it (the table's title row), and each
// row's text shrinks until every text and button label fits its room. Pure
// arithmetic on a text-width measure, so it is tested without ImGui.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/debug_panel.h"

namespace frontend {

struct GridFitDef {
    float availableWidth = 0;  // pixels for the whole table, cell paddings included
    float cellPadding = 0;     // each side of a cell's content
    float framePadding = 0;    // each side of a button's label
    // The width of `text` at a font size of 1 pixel (widths grow with the size).
    std::function<float(std::string_view text)> widthPerPixel;
};

struct GridFit {
    float cellWidth = 0;             // a cell's content width
    std::vector<float> rowTextSize;  // pixels, per row
    // Per cell: how many columns its text spans (1 for a button or a lone
    // text); 0 for an empty cell a text before it spills over.
    std::vector<std::vector<int>> spans;
    // The width a cell's content has, its span counted.
    float SpanWidth(int span, float cellPadding) const {
        return static_cast<float>(span) * cellWidth +
               static_cast<float>(span - 1) * (2 * cellPadding + 1);
    }
};

// The buttons of a grid are this share of a cell wide.
inline constexpr float kGridButtonWidth = 0.9f;

GridFit FitGrid(const engine::DebugGrid& grid, const GridFitDef& def);

}  // namespace frontend
