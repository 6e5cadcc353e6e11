#include "screens/map/scroll_view_custom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/log.h"
#include "core/settings_store.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "play/session/data_level_manager.h"
#include "profile/settings_keys.h"
#include "screens/map/row_map_chil_control.h"

namespace gameplay {

namespace ms = meta::settings;

namespace {

// A row wraps this far beyond the pool's half height.
constexpr float kWrapMargin = 20.0f;
// Real seconds the go-to-current-level move keeps the list still.
constexpr float kGoToSeconds = 1.1f;
constexpr float kGoToAnimSeconds = 1.0f;

int CeilDiv(int a, int b) {
    return a <= 0 ? 0 : (a + b - 1) / b;
}

}  // namespace

int ScrollViewCustom::RowsToCover(float viewHeight, float rowHeight) {
    // Between two wraps the pool's rows stand anywhere from one wrap point
    // to a row below the other: it must span the view, a row and the margins.
    if (rowHeight <= 0)
        return 1;
    return static_cast<int>(std::ceil((viewHeight + 2 * kWrapMargin) / rowHeight)) + 1;
}

void ScrollViewCustom::Prepare() {
    if (prepared_)
        return;
    prepared_ = true;
    if (!myrectTrs)
        myrectTrs = node();
    momentumDef.maxSpeed = std::max(1.0f, maxRowsPerSecond * highRow);
    momentum_ = engine::Momentum(momentumDef);
    if (!records)
        records = [](int) -> const MapChil* { return nullptr; };  // no played levels
}

float ScrollViewCustom::ViewHeight() const {
    const engine::Node* n = engine().TryGet(myrectTrs);
    return n ? n->size.y : 0.0f;
}

engine::NodeId ScrollViewCustom::RowNode(int k) const {
    const RowMapChilControl* r = RowAt(k);
    return r ? r->node() : engine::NodeId{};
}

RowMapChilControl* ScrollViewCustom::RowAt(int k) const {
    const int p = PoolSize();
    if (p == 0 || k < 0 || k >= p)
        return nullptr;
    return rectRowTrs[static_cast<size_t>((top_ + k) % p)].Get();
}

float ScrollViewCustom::RowY(int k) const {
    const engine::Node* n = engine().TryGet(RowNode(k));
    return n ? n->position.y : 0.0f;
}

int ScrollViewCustom::LastLine() const {
    return tileCount > 0 ? CeilDiv(tileCount, RowMapChilControl::kTilesPerRow) - 1 : -1;
}

void ScrollViewCustom::EnsurePool() {
    Prepare();
    engine::Engine& e = engine();
    if (!e.TryGet(rowTemplate)) {
        base::log::Error("ScrollViewCustom: no row template; give the list its \"row\" node");
        return;
    }
    if (e.ActiveSelf(rowTemplate))
        e.SetActive(rowTemplate, false);  // the template itself never shows
    const int want = std::max(poolRows, RowsToCover(ViewHeight(), highRow));
    const int n = RowMapChilControl::kTilesPerRow;
    while (PoolSize() < want) {
        const engine::NodeId row = e.Instantiate(rowTemplate, myrectTrs);
        e.Get(row)->name = "RowMapChil" + std::to_string(PoolSize());
        const engine::NodeId first = e.FindChild(row, "MapChil");
        if (!first) {
            base::log::Error(
                "ScrollViewCustom: the row template has no \"MapChil\" tile; the map stays empty");
            e.Destroy(row);
            return;
        }
        std::vector<engine::NodeId> tiles{first};
        for (int i = 1; i < n; ++i)
            tiles.push_back(e.Instantiate(first, row));
        auto* r = e.AddBehaviour<RowMapChilControl>(row);
        r->myRectTrs = row;
        r->records = records;
        r->tileCount = tileCount;
        for (int i = 0; i < n; ++i) {
            const engine::NodeId t = tiles[static_cast<size_t>(i)];
            // Each tile holds a fifth of the row's width, whatever it is.
            const float ax = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            e.SetAnchors(t, {ax, 0.5f}, {ax, 0.5f});
            e.SetAnchoredPosition(t, {0, 0});
            auto* tile = e.AddBehaviour<MapChilControl>(t);
            tile->imgBg = t;
            tile->txtLevel = e.FindChild(t, "txtLevel");
            tile->objCheck = e.FindChild(t, "objCheck");
            tile->objLock = e.FindChild(t, "objLock");
            tile->imgLevel = e.FindChild(t, "imgLevel");
            tile->look = look;
            tile->onChoose = [this](int index) {
                if (onChoose)
                    onChoose(index);
            };
            if (auto* b = e.GetBehaviour<engine::Button>(t))
                b->BindClick(t, [tile] { tile->Click(); });
            r->mapChilControls.push_back(tile);
        }
        e.SetActive(row, true);
        rectRowTrs.push_back(r);
    }
}

void ScrollViewCustom::Measure() {
    hightGrid = highRow * static_cast<float>(PoolSize());
    topPos = hightGrid / 2 + kWrapMargin;
    bottomPos = -kWrapMargin - hightGrid / 2;
    limitPosTop = ViewHeight() / 2 - highRow / 2;
}

void ScrollViewCustom::Init() {
    auto& store = core::Settings();
    highestLevel = store.GetInt(std::string(ms::kHighestLevel.key), 1) - 1;
    const int a = store.GetInt(std::string(ms::kCurrentLevel.key), 1);
    currentlevel = a - 1;
    momentum_.Stop();
    if (!goTask_.IsNull()) {
        engine().tasks().Cancel(goTask_);
        goTask_ = {};
    }
    EnsurePool();
    Measure();
    const int c = CeilDiv(a - 1, RowMapChilControl::kTilesPerRow);
    const int e = PoolSize() / 2;
    minRow = std::clamp(c - e, 0, c);
    Place(c < e ? limitPosTop : (static_cast<float>(PoolSize()) / 2 - 0.5f) * highRow, false);
    isInit = true;
}

void ScrollViewCustom::GoToLocation() {
    isInit = false;
    isDrag = false;
    momentum_.Stop();
    if (!goTask_.IsNull())
        engine().tasks().Cancel(goTask_);
    EnsurePool();
    Measure();
    const int a = CeilDiv(currentlevel, RowMapChilControl::kTilesPerRow);
    const int e = PoolSize() / 2;
    minRow = std::clamp(a - e, 0, a);
    Place(a < e ? limitPosTop : (static_cast<float>(PoolSize()) / 2 - 0.5f) * highRow, true);
    goTask_ = engine().tasks().AfterRealtime(node(), kGoToSeconds, [this] {
        goTask_ = {};
        isInit = true;
    });
}

void ScrollViewCustom::Deactive() {
    isInit = false;
    isDrag = false;
    momentum_.Stop();
    // A go-to-current-level move cut short by the map closing must not
    // wake the list later, nor leave tiles shrunken for the next opening.
    if (!goTask_.IsNull()) {
        engine().tasks().Cancel(goTask_);
        goTask_ = {};
    }
    for (auto& r : rectRowTrs)
        if (RowMapChilControl* row = r.Get())
            row->StopAnim();
}

void ScrollViewCustom::Place(float firstY, bool animated) {
    engine::Engine& e = engine();
    top_ = 0;
    for (int g = 0; g < PoolSize(); ++g) {
        RowMapChilControl* row = RowAt(g);
        if (row == nullptr)
            continue;
        if (engine::Node* n = e.TryGet(row->node()))
            n->position.y = firstY - highRow * static_cast<float>(g);
        if (animated)
            row->ReInit(g + minRow, highestLevel, kGoToAnimSeconds);
        else
            row->ReInit(g + minRow, highestLevel);
    }
    Shift(EndsClamp(0));
    ShowRowsInView();
}

float ScrollViewCustom::EndsClamp(float dy) const {
    if (PoolSize() == 0)
        return 0;
    // Where line 0 stands: the top row's place plus the lines above it.
    const float yFirst = RowY(0) + static_cast<float>(minRow) * highRow;
    if (dy <= 0 && yFirst + dy < limitPosTop)
        return limitPosTop - yFirst;  // the first line rests at its top place
    const int last = LastLine();
    if (last >= 0 && dy >= 0) {
        // The last line rises no higher than the bottom of the view (unless
        // the whole list is shorter than the view: the first line wins).
        const float yLast = yFirst - static_cast<float>(last) * highRow;
        const float bottomPlace = -ViewHeight() / 2 + highRow / 2;
        if (yLast + dy > bottomPlace)
            return std::max(bottomPlace - yLast, limitPosTop - yFirst);
    }
    return dy;
}

void ScrollViewCustom::Shift(float dy) {
    if (dy == 0 || PoolSize() == 0)
        return;
    engine::Engine& e = engine();
    for (auto& r : rectRowTrs)
        if (RowMapChilControl* row = r.Get())
            if (engine::Node* n = e.TryGet(row->node()))
                n->position.y += dy;
    const int p = PoolSize();
    // Wrap in screen order: the top row (or the bottom one) is the one that
    // leaves, however many leave in one frame.
    if (dy > 0) {
        while (RowY(0) > topPos) {
            RowMapChilControl* row = RowAt(0);
            row->ReInit(minRow + p, highestLevel);
            ++minRow;
            e.Get(row->node())->position.y -= hightGrid;
            top_ = (top_ + 1) % p;
        }
    } else {
        while (minRow > 0 && RowY(p - 1) < bottomPos) {
            RowMapChilControl* row = RowAt(p - 1);
            --minRow;
            row->ReInit(minRow, highestLevel);
            e.Get(row->node())->position.y += hightGrid;
            top_ = (top_ - 1 + p) % p;
        }
    }
}

void ScrollViewCustom::Move(float dy) {
    const float allowed = EndsClamp(dy);
    if (allowed != dy && !momentum_.held())
        momentum_.Stop();  // at an end the fling is spent
    Shift(allowed);
    ShowRowsInView();
}

void ScrollViewCustom::ShowRowsInView() {
    // Rows wholly outside the visible area are hidden: nothing to draw, and
    // no tile a finger could not see stays a tap target.
    engine::Engine& e = engine();
    // A row counts as in view while its tiles are (the row's own rectangle
    // has a margin round them).
    float tileHalf = highRow / 2;
    if (RowMapChilControl* first = RowAt(0); first && !first->mapChilControls.empty())
        if (const MapChilControl* t = first->mapChilControls.front().Get())
            if (const engine::Node* tn = e.TryGet(t->node()))
                tileHalf = std::min(tileHalf, tn->size.y / 2);
    const float half = ViewHeight() / 2 + tileHalf;
    for (auto& r : rectRowTrs) {
        RowMapChilControl* row = r.Get();
        if (row == nullptr)
            continue;
        const engine::Node* n = e.TryGet(row->node());
        const bool in = n != nullptr && std::fabs(n->position.y) < half;
        if (e.ActiveSelf(row->node()) != in)
            e.SetActive(row->node(), in);
    }
}

void ScrollViewCustom::Update(float) {
    if (!isInit)
        return;
    // Real frame time: a fling reads the same under the triple-speed clock.
    const float dt = engine().clock().unscaledDeltaTime;
    deltaMoveY = momentum_.Step(dt);
    if (deltaMoveY != 0)
        Move(deltaMoveY);
}

void ScrollViewCustom::OnDisable() {
    isDrag = false;
    momentum_.Stop();
}

void ScrollViewCustom::OnScreenResized() {
    if (PoolSize() == 0 || !engine().ActiveInHierarchy(node()))
        return;
    // The same lines stay at the same distance from the top of the view.
    const float fromTop = RowY(0) - limitPosTop;
    const int first = minRow;
    EnsurePool();
    Measure();
    minRow = first;
    Place(limitPosTop + fromTop, false);
}

float ScrollViewCustom::ToUnits(engine::Vec2 screenDelta) const {
    const engine::Engine& e = engine();
    const engine::Space space = e.SpaceOf(node());
    const engine::Vec2 a = e.WorldToLocal(node(), e.ScreenToSpace(space, {0, 0}));
    const engine::Vec2 b = e.WorldToLocal(node(), e.ScreenToSpace(space, screenDelta));
    return b.y - a.y;
}

void ScrollViewCustom::OnBeginDrag(const engine::PointerEvent&) {
    isDrag = true;
    if (isInit)
        momentum_.Grab();
}

void ScrollViewCustom::OnDrag(const engine::PointerEvent& ev) {
    if (isInit)
        momentum_.Drag(ToUnits(ev.delta));
}

void ScrollViewCustom::OnEndDrag(const engine::PointerEvent&) {
    isDrag = false;
    momentum_.Release();
}

void ScrollViewCustom::OnScroll(const engine::PointerEvent& ev) {
    if (!isInit)
        return;
    // A notch away from the player shows earlier lines. The kick's speed
    // travels about `wheelRows` rows before the decay stops it.
    const float keep = momentumDef.keepPerFrame;
    momentum_.Kick(-ev.scroll.y * wheelRows * highRow * 60.0f * (1.0f - keep));
}

}  // namespace gameplay
