#include "engine/ui/grid_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace engine {

int GridLayout::ColumnCount() const {
    if (columns > 0)
        return columns;
    const Node* n = engine().TryGet(node());
    const float w = n ? n->size.x : 0.0f;
    const float step = cellSize.x + spacing.x;
    return step > 0 ? std::max(1, static_cast<int>(std::floor((w + spacing.x) / step))) : 1;
}

uint64_t GridLayout::Signature() const {
    const Engine& e = engine();
    const Node* n = e.TryGet(node());
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the active children's handles
    if (!n)
        return h;
    for (NodeId c : n->children()) {
        if (!e.ActiveSelf(c))
            continue;
        h = (h ^ c.index) * 1099511628211ull;
        h = (h ^ c.generation) * 1099511628211ull;
    }
    return h;
}

void GridLayout::Arrange() {
    Engine& e = engine();
    const Node* n = e.TryGet(node());
    if (!n)
        return;
    int count = 0;
    for (NodeId c : n->children())
        count += e.ActiveSelf(c) ? 1 : 0;
    lastSignature_ = Signature();
    lastWidth_ = n->size.x;
    const int cols = std::max(1, std::min(ColumnCount(), std::max(count, 1)));
    const float blockW = cols * cellSize.x + (cols - 1) * spacing.x;
    const float x0 = -blockW / 2 + cellSize.x / 2;
    const float y0 = n->size.y / 2 - paddingTop - cellSize.y / 2;
    int k = 0;
    for (NodeId c : n->children()) {
        if (!e.ActiveSelf(c))
            continue;
        Node* cn = e.TryGet(c);
        const int col = k % cols, row = k / cols;
        cn->position = {x0 + col * (cellSize.x + spacing.x), y0 - row * (cellSize.y + spacing.y)};
        e.SetSize(c, cellSize);
        ++k;
    }
    const int rows = (count + cols - 1) / cols;
    contentHeight_ = rows > 0 ? paddingTop + rows * cellSize.y + (rows - 1) * spacing.y : 0.0f;
}

void GridLayout::Update(float) {
    Engine& e = engine();
    const Node* n = e.TryGet(node());
    if (!n)
        return;
    if (n->size.x != lastWidth_ || Signature() != lastSignature_)
        Arrange();
}

}  // namespace engine
