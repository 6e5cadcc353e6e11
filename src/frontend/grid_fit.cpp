#include "frontend/grid_fit.h"

#include <algorithm>

namespace frontend {

GridFit FitGrid(const engine::DebugGrid& g, const GridFitDef& def) {
    GridFit fit;
    const int cols = g.cells.empty() ? 0 : static_cast<int>(g.cells[0].size());
    if (cols == 0)
        return fit;
    // One pixel of border between and around the columns.
    const float room = (def.availableWidth - static_cast<float>(cols) * 2 * def.cellPadding -
                        static_cast<float>(cols + 1)) /
                       static_cast<float>(cols);
    fit.cellWidth = std::max(1.0f, std::min(g.cellWidth, room));
    auto isButton = [&](size_t r, int c) {
        return r < g.actions.size() && c < static_cast<int>(g.actions[r].size()) &&
               static_cast<bool>(g.actions[r][static_cast<size_t>(c)]);
    };
    for (size_t r = 0; r < g.cells.size(); ++r) {
        const std::vector<std::string>& row = g.cells[r];
        const bool small = r < g.smallRows.size() && g.smallRows[r];
        float size = small ? g.smallTextSize : g.textSize;
        std::vector<int> spans(row.size(), 1);
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            if (spans[static_cast<size_t>(c)] == 0)
                continue;
            const std::string& text = row[static_cast<size_t>(c)];
            float width = 0;
            if (isButton(r, c)) {
                width = kGridButtonWidth * fit.cellWidth - 2 * def.framePadding;
            } else {
                int span = 1;
                while (c + span < static_cast<int>(row.size()) &&
                       row[static_cast<size_t>(c + span)].empty() && !isButton(r, c + span)) {
                    spans[static_cast<size_t>(c + span)] = 0;
                    ++span;
                }
                spans[static_cast<size_t>(c)] = span;
                width = fit.SpanWidth(span, def.cellPadding);
            }
            const float perPixel = text.empty() || !def.widthPerPixel ? 0 : def.widthPerPixel(text);
            if (perPixel > 0)
                size = std::min(size, std::max(1.0f, width) / perPixel);
        }
        fit.rowTextSize.push_back(size);
        fit.spans.push_back(std::move(spans));
    }
    return fit;
}

}  // namespace frontend
