// What a tube view's layer boxes show: at rest, while filling and while
// tilted (kept level), the joins under each layer, the marks of hidden layers
// and the surface wave.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/board/bottle_control.h"
#include "play/board/wave_control.h"
#include "play/model/coordinates.h"
#include "play/model/tube_layers.h"

namespace gameplay {

namespace {

// A hidden layer's top edge when another hidden layer lies on it: a little
// lighter than the layers, as thick as a share of a layer.
constexpr float kHiddenLineShare = 0.04f;
constexpr float kHiddenLineLift = 0.2f;

bool SameColor(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f &&
           std::fabs(a.b - b.b) < 1e-3f;
}

}  // namespace

float BottleControl::LayerHeight(int i) const {
    const engine::Node* n = engine().TryGet(imgWater[static_cast<size_t>(i)]);
    return n ? n->size.y : 0;
}

void BottleControl::SetLayerImage(size_t i, float h) {
    if (engine::Node* n = engine().TryGet(imgWater[i])) {
        n->size.y = h;
        n->position.y = h / 2;
    }
}

void BottleControl::SetLayerHeight(int i, float h) {
    if (i < 0 || static_cast<size_t>(i) >= imgWater.size())
        return;
    SetLayerImage(static_cast<size_t>(i), h);
    Restack();
}

void BottleControl::Restack() {
    // The boxes are a vertical stack from the container's origin.
    engine::Engine& e = engine();
    float y = 0;
    for (size_t k = 0; k < objWater.size(); ++k) {
        e.SetLocalPosition(objWater[k], {0, y});
        y += LayerHeight(static_cast<int>(k));
    }
    SyncBottomFill();
    SyncJoins();
    PlaceMarks();
}

void BottleControl::SyncBottomFill() {
    engine::Engine& e = engine();
    engine::Node* foot = e.TryGet(imgWaterBottom);
    const engine::Node* first = imgWater.empty() ? nullptr : e.TryGet(imgWater[0]);
    if (!foot || !foot->image)
        return;
    foot->image->enabled = first && first->image->enabled && first->size.y > 0;
    if (first)
        foot->image->color = first->image->color;
}

void BottleControl::SyncJoins() {
    // Two pictures side by side leave a hairline between them when their
    // edge falls between pixels: each layer reaches a little under the one
    // below. Two hidden layers get a light line between them instead.
    engine::Engine& e = engine();
    const engine::Color hidden = ColorOf(kHiddenLayer);
    // While the tube fades in, an overlap would show darker through it.
    const engine::Node* self = e.TryGet(node());
    const bool fading = self && self->alpha < 1.0f;
    for (size_t k = 0; k < imgJoin.size() && k < imgWater.size(); ++k) {
        engine::Node* join = e.TryGet(imgJoin[k]);
        const engine::Node* layer = e.TryGet(imgWater[k]);
        if (!join || !join->image || !layer)
            continue;
        const engine::Node* below = k == 0 ? e.TryGet(imgWaterBottom) : e.TryGet(imgWater[k - 1]);
        const bool shown = layer->image->enabled && layer->size.y > 0.5f;
        const bool belowShown =
            below && below->image && below->image->enabled && (k == 0 || below->size.y > 0.5f);
        if (!shown || !belowShown || fading) {
            if (join->activeSelf())
                e.SetActive(imgJoin[k], false);
            continue;
        }
        const bool line = k > 0 && SameColor(layer->image->color, hidden) &&
                          SameColor(below->image->color, hidden);
        const float h = line ? std::max(2 * seam_, kHiddenLineShare * hightColor) : 2 * seam_;
        join->size = {layer->size.x, std::min(h, layer->size.y)};
        join->position = {0, 0};  // across the edge between the two
        engine::Color c = layer->image->color;
        if (line) {
            c.r = std::min(1.0f, c.r + kHiddenLineLift);
            c.g = std::min(1.0f, c.g + kHiddenLineLift);
            c.b = std::min(1.0f, c.b + kHiddenLineLift);
        }
        join->image->color = c;
        if (!join->activeSelf())
            e.SetActive(imgJoin[k], true);
    }
}

void BottleControl::PlaceMarks() {
    engine::Engine& e = engine();
    const engine::Node* mask = e.TryGet(imgBottleMask);
    if (!mask)
        return;
    // The glass's inside (as narrow as the slimmest body) as a quadrilateral
    // in the liquid container's frame.
    constexpr float kWall = 12.0f;
    const float hw = mask->size.x * 0.24f;
    const float bottom = -mask->size.y / 2 + kWall;
    const float top = -mask->size.y / 2 + mask->size.y * mask->image->fillAmount - kWall;
    std::array<engine::Vec2, 4> glass;
    const engine::Vec2 local[4] = {{-hw, bottom}, {hw, bottom}, {hw, top}, {-hw, top}};
    for (size_t k = 0; k < 4; ++k)
        glass[k] = e.WorldToLocal(bottle, e.LocalToWorld(imgBottleMask, local[k]));
    for (size_t i = 0; i < objMark.size() && i < objWater.size(); ++i) {
        if (!e.ActiveSelf(objMark[i]))
            continue;
        // One size for every mark, tilted or not: in the middle of the part of
        // its layer inside the glass, drawn above the layers.
        const float y = e.LocalPosition(objWater[i]).y;
        const MarkPlace m = PlaceMark(glass, y, LayerHeight(static_cast<int>(i)), markSize_);
        e.SetLocalPosition(objMark[i], {m.position.x, y + m.position.y});
        e.SetLocalScale(objMark[i], {1, 1});
    }
    SyncSymbols(glass);
}

float BottleControl::DrainProgress() const {
    const float span = drainToAngle - drainFromAngle;
    if (std::fabs(span) < 1e-4f)
        return 1.0f;
    return std::clamp((engine().Rotation(node()) - drainFromAngle) / span, 0.0f, 1.0f);
}

void BottleControl::ShowLayersAtRest() {
    engine::Engine& e = engine();
    TubeMetrics m{count, hightBottle};
    TubeLayers layers = LayersAtRest(idWater, static_cast<int>(objWater.size()), m);
    for (size_t i = 0; i < layers.layers.size(); ++i) {
        const LayerView& l = layers.layers[i];
        if (engine::Node* n = e.TryGet(imgWater[i])) {
            n->image->enabled = l.shown;
            if (l.shown)
                n->image->color = ColorOf(l.id);
        }
        SetLayerImage(i, l.height);
        e.SetActive(objMark[i], l.mark);
    }
    Restack();
    valueWaterCurrent = layers.valueWaterCurrent;
}

engine::Vec2 BottleControl::SurfaceIn(engine::NodeId frame) const {
    const engine::Engine& e = engine();
    engine::Vec2 top = e.LocalToWorld(bottle, {0, 0});
    for (size_t k = 0; k < imgWater.size(); ++k) {
        const engine::Node* n = e.TryGet(imgWater[k]);
        if (n && n->image->enabled && n->size.y > 0)
            top = e.LocalToWorld(objWater[k], {0, n->size.y});
    }
    return e.WorldToLocal(frame, top);
}

void BottleControl::ShowWaveOnTop(int typeWave) {
    WaveControl* w = waveControl.Get();
    if (!w)
        return;
    const int top = level::TopIndex(idWater);
    if (top < 0) {
        w->DeactiveIntant();
        return;
    }
    engine::Engine& e = engine();
    w->timeMove = ctx().TimeMove();
    w->isX3Time = ctx().IsX3Time();
    e.SetParent(w->node(), objWater[static_cast<size_t>(top)], false);
    w->Init(ColorOf(idWater[static_cast<size_t>(top)]), typeWave, e.Rotation(node()));
    e.SetLocalPosition(w->node(), {0, LayerHeight(top)});
}

// ---------------------------------------------------------------- per frame

void BottleControl::Update(float dt) {
    engine::Engine& e = engine();
    pour.Update(*this, dt);
    if (incoming.isFilling && incoming.speedFill > 0) {
        valueWaterCurrent += incoming.speedFill * dt;
        std::vector<float> heights;
        for (size_t i = 0; i < imgWater.size(); ++i)
            heights.push_back(LayerHeight(static_cast<int>(i)));
        ApplyFillLevel(heights, valueWaterCurrent, {count, hightBottle});
        for (size_t i = 0; i < heights.size(); ++i)
            SetLayerImage(i, heights[i]);
        Restack();
        // The streams falling in end on the liquid as it stands this frame.
        for (BottleControl* b : ctx().Tubes())
            b->pour.FitStream(*b, *this);
    }
    if (isActiveRoteChange)
        ChangeWaterAngle();
    if (WaveControl* w = waveControl.Get(); w && w->shown()) {
        engine::NodeId box = e.Parent(w->node());
        for (size_t i = 0; i < objWater.size(); ++i) {
            if (objWater[i] == box)
                e.SetLocalPosition(w->node(), {0, LayerHeight(static_cast<int>(i))});
        }
    }
}

float BottleControl::LowestWorldY(const std::vector<engine::NodeId>& points) const {
    float low = std::numeric_limits<float>::max();
    for (engine::NodeId p : points)
        low = std::min(low, coords::ScreenToWorld(engine().WorldPosition(p).y));
    return low;
}

void BottleControl::ChangeWaterAngle() {
    KeepLevel(trsClampHigh);
}

void BottleControl::KeepLevel(const std::vector<engine::NodeId>& upper) {
    engine::Engine& e = engine();
    const float theta = TiltFromUpright(engine::NormalizeAngle(e.Rotation(node())));
    e.SetWorldRotation(bottle, 0);
    const engine::Vec2 w = e.WorldPosition(bottle);
    if (!trsClamp.empty())
        e.SetWorldPosition(bottle, {w.x, coords::WorldToScreen(LowestWorldY(trsClamp))});
    const float limit = upper.empty() ? std::numeric_limits<float>::max() : LowestWorldY(upper);
    const float scale = ctx().BoardScale();
    float y = coords::ScreenToWorld(e.WorldPosition(bottle).y);
    for (size_t i = 0; i < imgWater.size(); ++i) {
        const float tilted = TiltedLayerHeight(hightColor, theta, i == 0);
        float h = ClampToMouth(tilted, y, limit, scale, hightColor);
        // What is still leaving shows until the stream stops, as a film at the lip.
        const int j = static_cast<int>(i) - drainFrom;
        if (drainAmount > 0 && j >= 0 && j < drainAmount)
            h = std::max(h, tilted * DrainedShare(j, drainAmount, DrainProgress()));
        SetLayerImage(i, h);
        y += coords::BoardToWorld(h, scale);
    }
    Restack();
}

void Bottle1Control::ChangeWaterAngle() {
    KeepLevel(trsClampHigh1);
}

}  // namespace gameplay
