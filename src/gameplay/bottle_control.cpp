#include "gameplay/bottle_control.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "base/log.h"
#include "engine/engine.h"
#include "gameplay/coordinates.h"
#include "gameplay/gameplay_manager.h"
#include "gameplay/pour_steps.h"
#include "gameplay/selection.h"
#include "gameplay/tube_layers.h"
#include "gameplay/wave_control.h"
#include "level/pour_rule.h"

namespace gameplay {

namespace {

engine::NodeId Point(engine::Engine& e, engine::NodeId parent, const std::string& name, Point2 p) {
    engine::NodeDef d;
    d.name = name;
    d.parent = parent;
    d.position = {p.x, p.y};
    d.size = {0, 0};
    return e.CreateNode(d);
}

std::vector<engine::NodeId> Points(engine::Engine& e, engine::NodeId parent,
                                   const std::string& name, const std::vector<Point2>& ps) {
    std::vector<engine::NodeId> out;
    for (size_t i = 0; i < ps.size(); ++i)
        out.push_back(Point(e, parent, name + std::to_string(i), ps[i]));
    return out;
}

constexpr float kLidHeight = 60.0f;
constexpr float kMarkSize = 60.0f;
constexpr float kLidDropTime = 0.3f;     // seconds
constexpr float kLidDropHeight = 90.0f;  // tube units above its place

constexpr float kOutline = 14;       // outline width, tube units
constexpr float kShakeStep = 0.05f;  // seconds per swing of a refused pour's shake

}  // namespace

// ---------------------------------------------------------------- building

BottleControl* BottleControl::Build(engine::Engine& e, engine::NodeId parent,
                                    const TubeTemplate& t) {
    engine::NodeDef rd;
    rd.name = "Bottle";
    rd.parent = parent;
    rd.size = {t.glassWidth, 0};
    engine::NodeId root = e.CreateNode(rd);
    BottleControl* b = t.variant == TubeVariant::Bottle1Control
                           ? static_cast<BottleControl*>(e.AddBehaviour<Bottle1Control>(root))
                           : e.AddBehaviour<BottleControl>(root);
    b->tmpl = t;
    b->angleClamp1 = t.angleClamp1;
    b->angleClamp2 = t.angleClamp2;

    engine::NodeDef od;
    od.name = "objBottle";
    od.parent = root;
    od.size = {0, 0};
    b->objBottle = e.CreateNode(od);

    // The lifted tube's outline: the glass a little larger, in a bright
    // tint, behind the glass (shown while lifted).
    engine::NodeDef outline;
    outline.name = "imgOutline";
    outline.parent = b->objBottle;
    outline.active = false;
    outline.size = {t.glassWidth + 2 * kOutline, 460 + 2 * kOutline};
    outline.image = engine::Image{};
    outline.image->sprite = "tube/glass:" + t.name;
    outline.image->color = {1.0f, 0.86f, 0.3f, 0.95f};
    outline.image->fillMethod = engine::FillMethod::Vertical;
    outline.image->raycastTarget = false;
    b->imgOutline = e.CreateNode(outline);

    engine::NodeDef gd;
    gd.name = "imgBottle";
    gd.parent = b->objBottle;
    gd.size = {t.glassWidth, 460};
    gd.image = engine::Image{};
    gd.image->sprite = "tube/glass:" + t.name;
    gd.image->color = {1, 1, 1, 1};
    gd.image->fillMethod = engine::FillMethod::Vertical;
    b->imgBottle = e.CreateNode(gd);
    b->imageHaveRaycast.push_back(b->imgBottle);

    engine::NodeDef md = gd;
    md.name = "imgBottleMask";
    md.image->sprite = "tube/mask:" + t.name;
    md.image->mask = true;
    md.image->raycastTarget = false;
    b->imgBottleMask = e.CreateNode(md);

    engine::NodeDef cd;
    cd.name = "bottle";
    cd.parent = b->imgBottleMask;
    cd.size = {0, 0};
    cd.position = t.trsClamp.empty() ? engine::Vec2{0, t.liquidBottomY}
                                     : engine::Vec2{t.trsClamp[0].x, t.trsClamp[0].y};
    b->bottle = e.CreateNode(cd);

    engine::NodeDef fd;
    fd.name = "imgWaterBottom";
    fd.parent = b->bottle;
    // Deep enough to reach the glass bottom at any tilt; the mask cuts the rest.
    const float depth = std::max(t.glassWidth / 2, cd.position.y + gd.size.y / 2);
    fd.size = {t.layerWidth, depth};
    fd.position = {0, -depth / 2};
    fd.image = engine::Image{};
    fd.image->sprite = "tube/layer";
    fd.image->raycastTarget = false;
    fd.image->enabled = false;
    b->imgWaterBottom = e.CreateNode(fd);

    for (int i = 0; i < t.layerBoxCount; ++i) {
        engine::NodeDef bd;
        bd.name = "objWater" + std::to_string(i);
        bd.parent = b->bottle;
        bd.size = {0, 0};
        engine::NodeId box = e.CreateNode(bd);
        engine::NodeDef id;
        id.name = "imgWater";
        id.parent = box;
        id.size = {t.layerWidth, 0};
        id.image = engine::Image{};
        id.image->sprite = "tube/layer";
        id.image->raycastTarget = false;
        id.image->enabled = false;
        engine::NodeId img = e.CreateNode(id);
        engine::NodeDef kd;
        kd.name = "objMark";
        kd.parent = box;
        kd.active = false;
        kd.size = {kMarkSize, kMarkSize};
        kd.image = engine::Image{};
        kd.image->sprite = "tube/mark";
        kd.image->raycastTarget = false;
        engine::NodeId mark = e.CreateNode(kd);
        b->objWater.push_back(box);
        b->imgWater.push_back(img);
        b->objMark.push_back(mark);
    }

    b->waveControl = WaveControl::Build(e, b->bottle, 40);

    engine::NodeDef ld;
    ld.name = "lidObj";
    ld.parent = b->objBottle;
    ld.active = false;
    ld.size = {t.glassWidth * 0.8f, kLidHeight};
    ld.image = engine::Image{};
    ld.image->raycastTarget = false;
    b->lidObj = e.CreateNode(ld);
    b->lidImage = b->lidObj;

    b->trsPar = Points(e, b->objBottle, "trsPar", t.trsPar);
    b->trsClamp = Points(e, b->objBottle, "trsClamp", t.trsClamp);
    b->trsClampHigh = Points(e, b->objBottle, "trsClampHigh", t.trsClampHigh);
    b->trsClampHigh1 = Points(e, b->objBottle, "trsClampHigh1", t.trsClampHigh1);
    b->trsClampHigh2 = Points(e, b->objBottle, "trsClampHigh2", t.trsClampHigh2);
    b->trsOtherBottle = Points(e, b->objBottle, "trsOtherBottle", t.trsOtherBottle);
    b->posColor = Point(e, b->objBottle, "posColor", t.posColor);
    return b;
}

void BottleControl::RemapRefs(engine::NodeRemap& r) {
    r(objWater);
    r(imgWater);
    r(objMark);
    r(imgWaterBottom);
    r(imgBottle);
    r(imgBottleMask);
    r(imgOutline);
    r(lidObj);
    r(lidImage);
    r(bottle);
    r(objBottle);
    r(trsPar);
    r(trsClamp);
    r(trsClampHigh);
    r(trsClampHigh1);
    r(trsClampHigh2);
    r(trsOtherBottle);
    r(posColor);
    r(waveControl);
    r(imageHaveRaycast);
    r(par);
    r(waterFall);
}

GameplayManager& BottleControl::gm() const {
    assert(GameplayManager::instance && "a tube view needs the play controller of its scene");
    return *GameplayManager::instance;
}

engine::Color BottleControl::ColorOf(int32_t id) const {
    return gm().GetColor(id);
}

int BottleControl::FilledSlots() const {
    int n = 0;
    for (int32_t id : idWater)
        n += id != kEmptySlot ? 1 : 0;
    return n;
}

int BottleControl::EmptySlots() const {
    return static_cast<int>(idWater.size()) - FilledSlots();
}

float BottleControl::Travel() const {
    return TravelTime(gm().timeMove, gm().isX3Time);
}

// ---------------------------------------------------------------- layers

float BottleControl::LayerHeight(int i) const {
    const engine::Node* n = engine().TryGet(imgWater[static_cast<size_t>(i)]);
    return n ? n->size.y : 0;
}

void BottleControl::SetLayerHeight(int i, float h) {
    engine::Engine& e = engine();
    engine::Node* n = e.TryGet(imgWater[static_cast<size_t>(i)]);
    if (!n)
        return;
    n->size.y = h;
    n->position.y = h / 2;
    // The boxes are a vertical stack from the container's origin.
    float y = 0;
    for (size_t k = 0; k < objWater.size(); ++k) {
        e.SetLocalPosition(objWater[k], {0, y});
        y += LayerHeight(static_cast<int>(k));
    }
    SyncBottomFill();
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
        const MarkPlace m = PlaceMark(glass, e.LocalPosition(objWater[i]).y,
                                      LayerHeight(static_cast<int>(i)), kMarkSize);
        e.SetLocalPosition(objMark[i], m.position);
        e.SetLocalScale(objMark[i], {m.scale, m.scale});
    }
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
            n->size.y = l.height;
            n->position.y = l.height / 2;
        }
        e.SetActive(objMark[i], l.mark);
        e.SetLocalPosition(objMark[i], {0, hightColor / 2});
    }
    SetLayerHeight(0, LayerHeight(0));  // restack
    valueWaterCurrent = layers.valueWaterCurrent;
}

void BottleControl::PlaceMouth() {
    engine::Engine& e = engine();
    auto put = [&](const std::vector<engine::NodeId>& nodes, size_t i,
                   const std::vector<Point2>& ps) {
        if (i < nodes.size() && i < ps.size())
            e.SetLocalPosition(nodes[i], {ps[i].x, ps[i].y});
    };
    put(trsPar, 1, tmpl.trsPar);
    put(trsPar, 2, tmpl.trsPar);
    put(trsClampHigh, 0, tmpl.trsClampHigh);
    put(trsClampHigh, 1, tmpl.trsClampHigh);
}

void BottleControl::SetRaycast(bool on) {
    for (engine::NodeId n : imageHaveRaycast) {
        if (engine::Node* p = engine().TryGet(n); p && p->image)
            p->image->raycastTarget = on;
    }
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
    w->timeMove = gm().timeMove;
    w->isX3Time = gm().isX3Time;
    e.SetParent(w->node(), objWater[static_cast<size_t>(top)], false);
    w->Init(ColorOf(idWater[static_cast<size_t>(top)]), typeWave, e.Rotation(node()));
    e.SetLocalPosition(w->node(), {0, LayerHeight(top)});
}

// ---------------------------------------------------------------- set-up

void BottleControl::Init(const std::vector<int32_t>& id, int index) {
    engine::Engine& e = engine();
    GameplayManager& g = gm();
    idWater = id;
    indexInList = index;
    count = std::max(1, g.count);
    hightBottle = g.hightBottle;
    const int slots = static_cast<int>(idWater.size());
    if (slots > static_cast<int>(objWater.size()))
        base::log::Error(
            "tube {}: {} slots but the template '{}' has {} layer boxes; the "
            "higher slots are not drawn",
            index, slots, tmpl.name, objWater.size());

    GlassSize glass = GlassFor(tmpl, hightBottle, slots, count);
    for (engine::NodeId n : {imgBottle, imgBottleMask, imgOutline}) {
        if (engine::Node* p = e.Get(n)) {
            // The outline keeps its width on screen on boards drawn smaller.
            const float grow = n == imgOutline ? 2 * kOutline * std::max(1.0f, g.scale / 1.45f) : 0;
            p->size = {glass.width + grow, glass.height + grow};
            p->image->fillAmount = glass.fill;
        }
    }
    if (slots < count)
        LowerMouth(tmpl, hightBottle, slots, count);
    PlaceMouth();
    lidRest = {0, glass.height / 2 + kLidHeight / 2};
    e.SetLocalPosition(lidObj, lidRest);

    hightColor = hightBottle / static_cast<float>(count);
    highNormalColor = 1.0f / static_cast<float>(count);
    defaultSpeedFill = DefaultSpeedFill(count, g.timeFill, g.isX3Time);

    isFinish = false;
    isWorking = false;
    isActiveRoteChange = false;
    incoming = {};
    pendingRemoval = 0;
    drainAmount = 0;
    ChangeLidImage();
    PlaceLid(false);
    if (waterFall) {
        g.ReleaseWaterFall(waterFall);
        waterFall = {};
    }
    if (WaveControl* w = waveControl.Get())
        w->DeactiveIntant();

    ShowLayersAtRest();
    TubeLayers at = LayersAtRest(idWater, static_cast<int>(objWater.size()), {count, hightBottle});
    if (at.isFinish) {
        isFinish = true;
        e.SetActive(lidObj, true);
    }
}

void BottleControl::SetStartPosition(engine::Vec2 s) {
    engine().SetLocalPosition(node(), s);
    startPosition = s;
}

void BottleControl::SetPar(engine::NodeId p) {
    // The row containers share the creation container's frame, so the place on
    // screen is kept by keeping the local position (exactly, without rounding).
    par = p;
    const engine::Vec2 at = engine().LocalPosition(node());
    engine().SetParent(node(), p, false);
    engine().SetLocalPosition(node(), at);
}

void BottleControl::ChangeLidImage() {
    gm().ChangeLidImage(lidImage);
}

void BottleControl::PlaceLid(bool shown) {
    engine::Engine& e = engine();
    e.tweens().Kill(lidObj);
    e.SetActive(lidObj, shown);
    e.SetLocalPosition(lidObj, lidRest);
    e.SetLocalScale(lidObj, {1, 1});
    if (engine::Node* n = e.TryGet(lidObj); n && n->image)
        n->image->color.a = 1;
}

void BottleControl::DropLid() {
    // The lid falls onto the mouth, fading in, and settles with a small squash.
    engine::Engine& e = engine();
    PlaceLid(true);
    const engine::NodeId lid = lidObj;
    const engine::Vec2 rest = lidRest;
    auto at = [&e, lid, rest](float t) {
        const float fall = t < 0.7f ? t / 0.7f : 1.0f;
        const float settle = t < 0.7f ? 0.0f : (t - 0.7f) / 0.3f;
        e.SetLocalPosition(lid, {rest.x, rest.y + kLidDropHeight * (1 - fall * fall)});
        const float squash = 0.12f * std::sin(settle * 3.14159265f);
        e.SetLocalScale(lid, {1 + squash, 1 - squash});
        if (engine::Node* n = e.TryGet(lid); n && n->image)
            n->image->color.a = std::min(1.0f, t / 0.4f);
    };
    at(0);  // this frame already shows the start of the fall
    e.tweens().Value(lid, 0, 1, kLidDropTime, at).SetOwner(lid);
}

void BottleControl::AddSize() {
    idWater.push_back(kEmptySlot);
    const int slots = static_cast<int>(idWater.size());
    GlassSize glass = GlassFor(tmpl, hightBottle, slots, count);
    for (engine::NodeId n : {imgBottle, imgBottleMask, imgOutline}) {
        if (engine::Node* p = engine().Get(n))
            p->image->fillAmount = glass.fill;
    }
    if (static_cast<size_t>(slots - 1) < imgWater.size()) {
        if (engine::Node* p = engine().Get(imgWater[static_cast<size_t>(slots - 1)]))
            p->image->enabled = false;
        SetLayerHeight(slots - 1, 0);
    }
    valueWaterCurrent = static_cast<float>(FilledSlots()) / static_cast<float>(count);
    LowerMouth(tmpl, hightBottle, slots, count);
    PlaceMouth();
}

// ---------------------------------------------------------------- lift and lower

void BottleControl::GotoPickUp() {
    engine::Engine& e = engine();
    e.tweens().Kill(node());
    e.tweens().MoveLocalY(node(), LiftedY(startPosition.y, gm().scale), kLiftTime);
    e.SetActive(imgOutline, true);
    audioPickup.Play(e.audio());
    if (gm().indexLevel == 2) {
        gm().CheckTutorialLevel2(this, indexInList);
        gm().hooks->SecondLevelGuideMarks(true);
    }
}

void BottleControl::GodownPickUp() {
    engine::Engine& e = engine();
    e.tweens().Kill(node());
    e.tweens().MoveLocalY(node(), startPosition.y, kLiftTime);
    e.SetActive(imgOutline, false);
    audioPickDown.Play(e.audio());
    if (gm().indexLevel == 2) {
        gm().DeActiveCheckLevel2();
        gm().hooks->SecondLevelGuideMarks(false);
    }
}

// ---------------------------------------------------------------- tap

void BottleControl::ClickEvent() {
    GameplayManager& g = gm();
    g.CallClickFirstBootle();
    TubeFlags f{CheckNullWater(), isFinish, isWorking, incoming.isFilling};
    if (!TapReachesPickUp(f))
        return;
    const auto result = static_cast<PickUp>(g.CheckPickUp(this));
    switch (ActionFor(result, f)) {
        case TapAction::Lower:
            GodownPickUp();
            break;
        case TapAction::Raise:
            GotoPickUp();
            break;
        case TapAction::PourAttempt:
            g.TryPour(this);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- receiving

void BottleControl::ChangeToPrepairFill(int32_t id, int amount) {
    engine::Engine& e = engine();
    incoming.Reserve();
    std::vector<int32_t> before = idWater;
    ReserveSlots(idWater, id, amount);
    for (size_t i = 0; i < idWater.size() && i < imgWater.size(); ++i) {
        if (before[i] == kEmptySlot && idWater[i] != kEmptySlot) {
            if (engine::Node* n = e.Get(imgWater[i])) {
                n->image->enabled = true;
                n->image->color = ColorOf(id);
            }
            e.SetActive(objMark[i], false);
            SetLayerHeight(static_cast<int>(i), 0);
        }
    }
}

void BottleControl::CallFill() {
    incoming.StartFlow(defaultSpeedFill);
    ShowWaveOnTop(1);
    if (!audioSource.IsPlaying(engine().audio()))
        audioSource.Play(engine().audio());
}

void BottleControl::SettleFill() {
    for (size_t i = 0; i < idWater.size() && i < imgWater.size(); ++i) {
        if (idWater[i] == kEmptySlot)
            break;
        SetLayerHeight(static_cast<int>(i), hightColor);
    }
    valueWaterCurrent = static_cast<float>(FilledSlots()) / static_cast<float>(count);
}

void BottleControl::CallDecreaseSpeed(BottleControl* /*bt*/) {
    engine::Engine& e = engine();
    if (incoming.EndFlow(defaultSpeedFill)) {
        incoming = {};
        if (WaveControl* w = waveControl.Get())
            w->Deactive();
        SettleFill();
        // Finish test: the layers of the bottom colour, from the bottom up.
        const int32_t bottom = idWater.empty() ? kEmptySlot : idWater[0];
        int same = 0;
        for (int32_t id : idWater) {
            if (id == kEmptySlot || id != bottom)
                break;
            ++same;
        }
        audioSource.Stop(e.audio());
        if (bottom != kEmptySlot && bottom != kHiddenLayer && same >= count) {
            gm().CreateFinishObject(node(), ColorOf(bottom));
            isFinish = true;
            if (gm().indexLevel == 2) {
                gm().InitTutorialLevel4();
                gm().hooks->SecondLevelGuideAdvance();
            }
            gm().CheckEndBool();
            DropLid();
            audioSourceFinish.Play(e.audio());
        }
    } else if (incoming.Stalled()) {
        if (WaveControl* w = waveControl.Get())
            w->Deactive();
        audioSource.Stop(e.audio());
    }
}

// ---------------------------------------------------------------- the pour

void BottleControl::SetPivot(engine::NodeId point) {
    engine::Engine& e = engine();
    const engine::Vec2 p = e.LocalPosition(point);
    const engine::Vec2 world = e.WorldPosition(point);
    e.SetLocalPosition(objBottle, {-p.x, -p.y});
    e.SetWorldPosition(node(), world);
}

engine::TweenRef BottleControl::TurnTo(float degrees, float duration) {
    // The turn and the level keeping in one step, after the frame's movement,
    // so the liquid never lags the glass by a frame.
    engine::Engine& e = engine();
    engine::NodeId self = node();
    return e.tweens()
        .Value(self, e.Rotation(self), degrees, duration,
               [this, self](float a) {
                   engine().SetRotation(self, a);
                   if (isActiveRoteChange)
                       ChangeWaterAngle();
               })
        .SetOwner(self);
}

void BottleControl::Reparent(engine::NodeId parent) {
    // The board, row and creation containers share one unrotated frame, so the
    // angle carries over as it is (a re-parent would otherwise read it back
    // in -180..180 and turn a clockwise tilt the long way round).
    engine::Engine& e = engine();
    const float angle = e.Rotation(node());
    e.SetParent(node(), parent, true);
    e.SetRotation(node(), angle);
}

void BottleControl::PivotToCentre() {
    engine::Engine& e = engine();
    const engine::Vec2 centre = e.WorldPosition(objBottle);
    e.SetLocalPosition(objBottle, {});
    e.SetWorldPosition(node(), centre);
}

void BottleControl::MoveToPositionFill(BottleControl* otherBottle, int amount, int32_t id) {
    engine::Engine& e = engine();
    GameplayManager& g = gm();
    const int emptyBefore = EmptySlots();
    e.SetActive(imgOutline, false);
    isWorking = true;
    pendingRemoval = amount;
    e.tweens().Kill(node());
    Reparent(g.bottleParent);
    e.SetAsLastSibling(node());
    isActiveRoteChange = true;
    ShowWaveOnTop(0);
    otherBottle->ChangeToPrepairFill(id, amount);
    SetRaycast(false);

    const float targetWorldX = coords::ScreenToWorld(e.WorldPosition(otherBottle->node()).x);
    const bool clockwise = TiltsClockwise(targetWorldX);
    SetPivot(trsPar[clockwise ? 1 : 2]);
    const engine::NodeId landing = otherBottle->trsOtherBottle[clockwise ? 1 : 0];
    const engine::Vec2 to = e.WorldToLocal(g.bottleParent, e.WorldPosition(landing));
    const float startRot = StartRotation(angleClamp1, angleClamp2, clockwise, emptyBefore,
                                         static_cast<int>(idWater.size()));
    const float travel = Travel();
    const uint32_t serial = g.boardSerial();
    engine::NodeId self = node();
    e.tweens().MoveLocal(self, to, travel).SetOwner(self);
    TurnTo(startRot, travel)
        .OnComplete([this, otherBottle, amount, id, emptyBefore, clockwise, serial] {
            if (gm().boardSerial() == serial)
                OnArrive(otherBottle, amount, id, emptyBefore, clockwise);
        });
}

void BottleControl::OnArrive(BottleControl* target, int amount, int32_t id, int emptyBefore,
                             bool clockwise) {
    engine::Engine& e = engine();
    GameplayManager& g = gm();
    Reparent(target->par);
    e.SetAsLastSibling(node());
    target->CallFill();
    ClearTopLayers(idWater, amount);
    pendingRemoval = 0;
    drainFrom = FilledSlots();
    drainAmount = amount;
    valueWaterCurrent = static_cast<float>(FilledSlots()) / static_cast<float>(count);

    const float pour = PourTime(g.timeFill, amount, g.isX3Time);
    engine::NodeId self = node();
    e.tasks().After(self, WaveHideDelay(pour), [this] { DeactiveWave(); });

    waterFall = g.GetImageWaterFall();
    if (waterFall) {
        e.SetActive(waterFall, true);
        e.SetParent(waterFall, target->par, true);
        e.SetAsFirstSibling(waterFall);
        if (engine::Node* s = e.Get(waterFall))
            s->image->color = ColorOf(id);
        const float sourceY = coords::ScreenToWorld(e.WorldPosition(self).y);
        const float landingY = coords::ScreenToWorld(e.WorldPosition(target->posColor).y);
        const float h = StreamHeight(sourceY, landingY, g.scale);
        e.SetRotation(waterFall, 0);
        e.SetLocalScale(waterFall, {kStreamImageScale, kStreamImageScale});
        e.SetWorldPosition(waterFall, e.WorldPosition(self));
        if (engine::Node* s = e.Get(waterFall)) {
            s->size.y = h;
            // The picture hangs from the mouth (its pivot is its centre).
            s->position.y -= h * kStreamImageScale / 2;
        }
    }

    // A clockwise tilt reads as an angle above 180 from here on.
    const float now = engine::NormalizeAngle(e.Rotation(self));
    e.SetRotation(self, now);
    const float end = EndRotation(angleClamp1, angleClamp2, now, emptyBefore, amount,
                                  static_cast<int>(idWater.size()));
    drainFromAngle = now;
    drainToAngle = end;
    const uint32_t serial = g.boardSerial();
    TurnTo(end, pour).OnComplete([this, target, clockwise, serial] {
        if (gm().boardSerial() == serial)
            OnPourEnd(target, clockwise);
    });
}

void BottleControl::OnPourEnd(BottleControl* target, bool clockwise) {
    engine::Engine& e = engine();
    GameplayManager& g = gm();
    drainAmount = 0;
    const int revealed = RevealHighestHidden(idWater, indexInList, g.curentLevel);
    for (size_t i = 0; i < idWater.size() && i < imgWater.size(); ++i) {
        if (idWater[i] == kEmptySlot) {
            if (engine::Node* n = e.Get(imgWater[i]))
                n->image->enabled = false;
        }
    }
    if (revealed >= 0 && static_cast<size_t>(revealed) < imgWater.size()) {
        if (engine::Node* n = e.Get(imgWater[static_cast<size_t>(revealed)]))
            n->image->color = ColorOf(idWater[static_cast<size_t>(revealed)]);
        e.SetActive(objMark[static_cast<size_t>(revealed)], false);
    }
    SyncBottomFill();
    PivotToCentre();
    if (waterFall) {
        g.ReleaseWaterFall(waterFall);
        waterFall = {};
    }
    if (WaveControl* w = waveControl.Get()) {
        if (CheckNullWater())
            w->DeactiveIntant();
        else if (w->shown())
            ShowWaveOnTop(0);
    }
    target->CallDecreaseSpeed(this);

    engine::NodeId self = node();
    Reparent(g.bottleParent);
    const float travel = Travel();
    const uint32_t serial = g.boardSerial();
    e.tweens().MoveLocal(self, startPosition, travel).SetOwner(self);
    TurnTo(ReturnRotation(e.Rotation(self)), travel).OnComplete([this, clockwise, serial] {
        if (gm().boardSerial() == serial)
            OnReturned(clockwise);
    });
}

void BottleControl::OnReturned(bool clockwise) {
    engine::Engine& e = engine();
    isActiveRoteChange = false;
    e.SetRotation(node(), 0);
    e.SetRotation(bottle, 0);
    const Point2 rest = tmpl.trsClamp.empty() ? Point2{0, tmpl.liquidBottomY} : tmpl.trsClamp[0];
    e.SetLocalPosition(bottle, {rest.x, rest.y});
    for (size_t i = 0; i < idWater.size() && i < imgWater.size(); ++i) {
        if (idWater[i] == kEmptySlot)
            break;
        SetLayerHeight(static_cast<int>(i), hightColor);
    }
    isWorking = false;
    e.SetParent(node(), par, true);
    e.SetLocalPosition(node(), startPosition);
    if (clockwise)
        e.SetAsFirstSibling(node());
    else
        e.SetAsLastSibling(node());
    SetRaycast(true);
    if (WaveControl* w = waveControl.Get())
        w->Deactive();
    gm().CheckEndGame();
}

void BottleControl::DeactiveWave() {
    if (WaveControl* w = waveControl.Get())
        w->Deactive();
}

// ---------------------------------------------------------------- restore

void BottleControl::SetListIDWater(const std::vector<int32_t>& id, bool isfinish) {
    isFinish = isfinish;
    PlaceLid(isfinish);
    for (size_t i = 0; i < id.size() && i < idWater.size(); ++i)
        idWater[i] = id[i];
    ShowLayersAtRest();
    if (WaveControl* w = waveControl.Get())
        w->DeactiveIntant();
}

std::vector<int32_t> BottleControl::SettledIdWater() const {
    std::vector<int32_t> s = idWater;
    if (pendingRemoval > 0)
        ClearTopLayers(s, pendingRemoval);
    return s;
}

void BottleControl::ShakeRefused() {
    engine::Engine& e = engine();
    // A small shake of the visual group (the lift and lower move the root).
    e.tweens().Kill(objBottle);
    e.SetRotation(objBottle, 0);
    engine::SequenceRef seq = e.tweens().Sequence(node());
    for (float a : {7.0f, -7.0f, 4.0f, -4.0f})
        seq.Append(e.tweens().Rotate(objBottle, a, kShakeStep));
    seq.Append(e.tweens().Rotate(objBottle, 0, kShakeStep));
    const engine::NodeId group = objBottle;
    seq.OnComplete([&e, group] { e.SetRotation(group, 0); });
    audioRefuse.Play(e.audio());
}

void BottleControl::CancelAnimations() {
    engine::Engine& e = engine();
    drainAmount = 0;
    e.tweens().Kill(node());
    e.tweens().Kill(objBottle);
    e.tasks().CancelOwned(node());
    if (WaveControl* w = waveControl.Get())
        e.tweens().Kill(w->node());
    audioSource.Stop(e.audio());
    if (waterFall) {
        gm().ReleaseWaterFall(waterFall);
        waterFall = {};
    }
}

// ---------------------------------------------------------------- per frame

void BottleControl::Update(float dt) {
    engine::Engine& e = engine();
    if (incoming.isFilling && incoming.speedFill > 0) {
        valueWaterCurrent += incoming.speedFill * dt;
        std::vector<float> heights;
        for (size_t i = 0; i < imgWater.size(); ++i)
            heights.push_back(LayerHeight(static_cast<int>(i)));
        ApplyFillLevel(heights, valueWaterCurrent, {count, hightBottle});
        for (size_t i = 0; i < heights.size(); ++i) {
            if (engine::Node* n = e.TryGet(imgWater[i])) {
                n->size.y = heights[i];
                n->position.y = heights[i] / 2;
            }
        }
        SetLayerHeight(0, heights.empty() ? 0 : heights[0]);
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
    const float scale = gm().scale;
    float y = coords::ScreenToWorld(e.WorldPosition(bottle).y);
    for (size_t i = 0; i < imgWater.size(); ++i) {
        const float tilted = TiltedLayerHeight(hightColor, theta, i == 0);
        float h = ClampToMouth(tilted, y, limit, scale, hightColor);
        // What is still leaving shows until the stream stops, as a film at the lip.
        const int j = static_cast<int>(i) - drainFrom;
        if (drainAmount > 0 && j >= 0 && j < drainAmount)
            h = std::max(h, tilted * DrainedShare(j, drainAmount, DrainProgress()));
        if (engine::Node* n = e.TryGet(imgWater[i])) {
            n->size.y = h;
            n->position.y = h / 2;
        }
        y += coords::BoardToWorld(h, scale);
    }
    SetLayerHeight(0, LayerHeight(0));
}

void Bottle1Control::ChangeWaterAngle() {
    KeepLevel(trsClampHigh1);
}

}  // namespace gameplay
