// The colour symbols over a tube view's layers: one distinct shape per
// palette colour, so that colours can be told apart without seeing them.
#include <array>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/board/bottle_control.h"
#include "play/board/colour_symbols.h"
#include "play/model/tube_layers.h"

namespace gameplay {

namespace {

bool Same(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f &&
           std::fabs(a.b - b.b) < 1e-3f;
}

}  // namespace

std::string SymbolPicture(int32_t id) {
    if (id <= 0 || id == kHiddenLayer)
        return {};
    return "sym/" + std::to_string((id - 1) % kSymbolCount + 1);
}

void BottleControl::SyncSymbols(const std::array<engine::Vec2, 4>& glass) {
    engine::Engine& e = engine();
    const bool on = context_.Get() != nullptr && ctx().ColourSymbols();
    if (!on && objSymbol.empty())
        return;
    if (objSymbol.empty()) {
        // Made once per view, the first time symbols are shown: above the
        // layers, under the marks of hidden layers and the lid.
        for (size_t i = 0; i < objWater.size(); ++i) {
            engine::NodeId n = e.CreateNode("objSymbol" + std::to_string(i), bottle);
            e.Get(n)->image.emplace();
            e.Get(n)->image->raycastTarget = false;
            e.SetActive(n, false);
            objSymbol.push_back(n);
        }
        for (engine::NodeId m : objMark)
            e.SetAsLastSibling(m);
        e.SetAsLastSibling(lidObj);
    }
    const float size = markSize_ * kSymbolShare;
    for (size_t i = 0; i < objSymbol.size() && i < imgWater.size(); ++i) {
        engine::Node* layer = e.TryGet(imgWater[i]);
        int32_t id = 0;
        // The colour the layer shows (it may differ from the slot while a pour runs).
        if (on && layer && layer->image && layer->image->enabled && layer->size.y >= size * 0.8f &&
            !(i < objMark.size() && e.ActiveSelf(objMark[i]))) {
            for (int32_t c = 1; c <= kSymbolCount * 2 && id == 0; ++c) {
                if (Same(ColorOf(c), layer->image->color))
                    id = c;
            }
            if (Same(ColorOf(kHiddenLayer), layer->image->color))
                id = 0;
        }
        const engine::NodeId s = objSymbol[i];
        if (id == 0) {
            if (e.ActiveSelf(s))
                e.SetActive(s, false);
            continue;
        }
        engine::Node* n = e.Get(s);
        const std::string picture = SymbolPicture(id);
        if (n->image->sprite != picture)
            n->image->sprite = picture;
        n->size = {size, size};
        const float y = e.LocalPosition(objWater[i]).y;
        const MarkPlace m = PlaceMark(glass, y, LayerHeight(static_cast<int>(i)), size);
        e.SetLocalPosition(s, {m.position.x, y + m.position.y});
        if (!e.ActiveSelf(s))
            e.SetActive(s, true);
    }
}

}  // namespace gameplay
