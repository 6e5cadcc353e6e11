// The tube view's making, set-up, taps, receiving and restoring; its layers
// and level keeping are in bottle_layers.cpp, its motions in pour_animation.cpp.
#include "play/board/bottle_control.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/log.h"
#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/board/pour_geometry.h"
#include "play/board/wave_control.h"
#include "play/model/coordinates.h"
#include "play/model/pour_steps.h"
#include "play/model/selection.h"
#include "play/model/tube_layers.h"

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
constexpr float kLidDropTime = 0.3f;     // seconds
constexpr float kLidDropHeight = 90.0f;  // tube units above its place
constexpr float kOutline = 14;           // outline width, tube units

}  // namespace

// ---------------------------------------------------------------- building

BottleControl* BottleControl::Build(engine::Engine& e, engine::NodeId parent, const TubeTemplate& t,
                                    TubeContextHandle context) {
    auto layout = e.layouts().Instantiate(e, "tube", parent);
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    engine::NodeId root, group, outline, glass, mask, front, liquid, foot, box, mark, lid;
    engine::LayoutBinder bind(*layout, "the tube view");
    bind.Node("Bottle", root)
        .Node("objBottle", group)
        .Node("imgOutline", outline)
        .Node("imgBottle", glass)
        .Node("imgBottleMask", mask)
        .Node("imgGlassFront", front)
        .Node("bottle", liquid)
        .Node("imgWaterBottom", foot)
        .Node("objWater", box)
        .Node("objMark", mark)
        .Node("lidObj", lid);
    if (!bind.FinishOrReport(e.layouts())) {
        for (engine::NodeId r : layout->roots)
            e.Destroy(r);
        return nullptr;
    }
    BottleControl* b = t.variant == TubeVariant::Bottle1Control
                           ? static_cast<BottleControl*>(e.AddBehaviour<Bottle1Control>(root))
                           : e.AddBehaviour<BottleControl>(root);
    b->context_ = context;
    b->tmpl = t;
    b->angleClamp1 = t.angleClamp1;
    b->angleClamp2 = t.angleClamp2;
    b->objBottle = group;
    b->imgOutline = outline;
    b->imgBottle = glass;
    b->imgBottleMask = mask;
    b->imgGlassFront = front;
    b->bottle = liquid;
    b->imgWaterBottom = foot;
    b->lidObj = lid;
    b->lidImage = lid;
    b->imageHaveRaycast.push_back(glass);

    e.SetSize(root, {t.glassWidth, 0});
    for (engine::NodeId n : {glass, mask, front})
        e.SetSize(n, {t.glassWidth, e.Size(n).y});
    // The template's own skin: its glass, the liquid's mask cut to it, and its
    // decoration over the liquid.
    const std::string key = GlassKey(t);
    if (engine::Node* n = e.Get(glass))
        n->image->sprite = "tube/glass:" + key;
    if (engine::Node* n = e.Get(mask))
        n->image->sprite = "tube/mask:" + key;
    if (engine::Node* n = e.Get(front))
        n->image->sprite = "tube/front:" + key;
    e.SetLocalPosition(liquid, t.trsClamp.empty() ? engine::Vec2{0, t.liquidBottomY}
                                                  : engine::Vec2{t.trsClamp[0].x, t.trsClamp[0].y});
    // Deep enough to reach the glass bottom at any tilt; the mask cuts the rest.
    const float depth = std::max(t.glassWidth / 2, e.LocalPosition(liquid).y + e.Size(glass).y / 2);
    e.SetSize(foot, {t.layerWidth, depth});
    e.SetLocalPosition(foot, {0, -depth / 2});
    if (engine::Node* n = e.Get(foot))
        n->image->enabled = false;

    // One box (layer, join) and one mark per layer box of the template; the
    // marks after every box, so no layer covers one.
    e.SetSize(e.FindChild(box, "imgWater"), {t.layerWidth, 0});
    e.SetSize(e.FindChild(box, "imgJoin"), {t.layerWidth, 0});
    for (int i = 0; i < t.layerBoxCount; ++i) {
        const engine::NodeId copy = i == 0 ? box : e.Instantiate(box, liquid);
        e.Get(copy)->name = "objWater" + std::to_string(i);
        b->objWater.push_back(copy);
        b->imgWater.push_back(e.FindChild(copy, "imgWater"));
        b->imgJoin.push_back(e.FindChild(copy, "imgJoin"));
        if (engine::Node* n = e.Get(b->imgWater.back()))
            n->image->enabled = false;
    }
    for (int i = 0; i < t.layerBoxCount; ++i) {
        const engine::NodeId copy = i == 0 ? mark : e.Instantiate(mark, liquid);
        e.Get(copy)->name = "objMark" + std::to_string(i);
        e.SetAsLastSibling(copy);
        b->objMark.push_back(copy);
    }

    b->waveControl = WaveControl::Build(e, liquid, 40);
    e.SetSize(lid, {t.glassWidth * 0.8f, kLidHeight});
    e.SetAsLastSibling(lid);

    // The template's points: data of the skin, not drawing.
    b->trsPar = Points(e, group, "trsPar", t.trsPar);
    b->trsClamp = Points(e, group, "trsClamp", t.trsClamp);
    b->trsClampHigh = Points(e, group, "trsClampHigh", t.trsClampHigh);
    b->trsClampHigh1 = Points(e, group, "trsClampHigh1", t.trsClampHigh1);
    b->trsClampHigh2 = Points(e, group, "trsClampHigh2", t.trsClampHigh2);
    b->trsOtherBottle = Points(e, group, "trsOtherBottle", t.trsOtherBottle);
    b->posColor = Point(e, group, "posColor", t.posColor);
    return b;
}

void BottleControl::RemapRefs(engine::NodeRemap& r) {
    r(objWater);
    r(imgWater);
    r(imgJoin);
    r(objMark);
    r(objSymbol);
    r(imgWaterBottom);
    r(imgBottle);
    r(imgBottleMask);
    r(imgGlassFront);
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
    pour.RemapRefs(r);
}

TubeContext& BottleControl::ctx() const {
    TubeContext* c = context_.Get();
    assert(c &&
           "a tube view needs the board it was built for; build it through its play controller");
    return *c;
}

engine::Color BottleControl::ColorOf(int32_t id) const {
    return ctx().GetColor(id);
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
    return TravelTime(ctx().TimeMove(), ctx().IsX3Time());
}

float BottleControl::PixelInBoard() const {
    const engine::Engine& e = engine();
    // Canvas units per pixel, times the board's own scale.
    const float px = static_cast<float>(std::max(1, e.camera().ScreenHeight()));
    return engine::Camera::kCanvasReferenceHeight / px * std::max(1e-3f, ctx().BoardScale());
}

std::vector<engine::Vec2> BottleControl::GlassOutline() const {
    const engine::Engine& e = engine();
    const engine::Node* glass = e.TryGet(imgBottle);
    const float w = glass ? glass->size.x : tmpl.glassWidth;
    const float h = glass ? glass->size.y : kGlassPictureHeight;
    const float fill = glass && glass->image ? std::clamp(glass->image->fillAmount, 0.0f, 1.0f) : 1;
    // The mouth points stand at the lip, the widest part of every shipped glass.
    float half = 0;
    for (size_t i = 1; i < tmpl.trsPar.size() && i < 3; ++i)
        half = std::max(half, std::fabs(tmpl.trsPar[i].x));
    half = half > 0 ? std::min(half, w / 2) : w / 2;
    auto outline = GlassPolygon(2 * half, h * fill);
    for (engine::Vec2& p : outline)
        p.y += -h / 2 + h * fill / 2;
    return outline;
}

// ---------------------------------------------------------------- set-up

void BottleControl::Init(const std::vector<int32_t>& id, int index) {
    engine::Engine& e = engine();
    TubeContext& g = ctx();
    idWater = id;
    indexInList = index;
    count = std::max(1, g.Capacity());
    hightBottle = g.TubeHeight();
    const int slots = static_cast<int>(idWater.size());
    if (slots > static_cast<int>(objWater.size()))
        base::log::Error(
            "tube {}: {} slots but the template '{}' has {} layer boxes; the "
            "higher slots are not drawn",
            index, slots, tmpl.name, objWater.size());

    GlassSize glass = GlassFor(tmpl, hightBottle, slots, count);
    for (engine::NodeId n : {imgBottle, imgBottleMask, imgGlassFront}) {
        if (engine::Node* p = e.Get(n)) {
            p->size = {glass.width, glass.height};
            p->image->fillAmount = glass.fill;
        }
    }
    // The outline: a ring round the glass, as wide on screen on boards drawn
    // smaller (its picture is the glass's with that margin).
    outlineRing_ = std::round(kOutline * std::max(1.0f, g.BoardScale() / 1.45f));
    if (engine::Node* p = e.Get(imgOutline)) {
        p->image->sprite = OutlinePicture(GlassKey(tmpl), static_cast<int>(outlineRing_));
        p->size = {glass.width * (kGlassPictureWidth + 2 * outlineRing_) / kGlassPictureWidth,
                   glass.height * (kGlassPictureHeight + 2 * outlineRing_) / kGlassPictureHeight};
    }
    FitOutline(glass);
    if (slots < count)
        LowerMouth(tmpl, hightBottle, slots, count);
    PlaceMouth();
    lidRest = {0, glass.height / 2 + kLidHeight / 2};
    e.SetLocalPosition(lidObj, lidRest);

    hightColor = hightBottle / static_cast<float>(count);
    highNormalColor = 1.0f / static_cast<float>(count);
    defaultSpeedFill = DefaultSpeedFill(count, g.TimeFill(), false);
    // Marks the size of a layer (a little less), as wide as the slimmest glass allows.
    markSize_ = std::min(hightColor * 0.86f, tmpl.glassWidth * 0.46f);
    for (engine::NodeId m : objMark)
        e.SetSize(m, {markSize_, markSize_});
    seam_ = 1.5f * PixelInBoard();

    isFinish = false;
    isWorking = false;
    isActiveRoteChange = false;
    incoming = {};
    pendingRemoval = 0;
    drainAmount = 0;
    pour.Cancel(*this);
    ChangeLidImage();
    PlaceLid(false);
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
    ctx().ChangeLidImage(lidImage);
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
    for (engine::NodeId n : {imgBottle, imgBottleMask, imgGlassFront}) {
        if (engine::Node* p = engine().Get(n))
            p->image->fillAmount = glass.fill;
    }
    FitOutline(glass);
    if (static_cast<size_t>(slots - 1) < imgWater.size()) {
        if (engine::Node* p = engine().Get(imgWater[static_cast<size_t>(slots - 1)]))
            p->image->enabled = false;
        SetLayerHeight(slots - 1, 0);
    }
    valueWaterCurrent = static_cast<float>(FilledSlots()) / static_cast<float>(count);
    LowerMouth(tmpl, hightBottle, slots, count);
    PlaceMouth();
}

std::string OutlinePicture(const std::string& shape, int ring) {
    return "tube/outline:" + shape + ":" + std::to_string(ring);
}

void BottleControl::FitOutline(const GlassSize& glass) {
    // Cut where the glass is cut (an extra tube), one ring above it.
    if (engine::Node* p = engine().Get(imgOutline)) {
        const float ring = outlineRing_ * glass.height / kGlassPictureHeight;
        p->image->fillAmount =
            p->size.y > 0 ? std::min(1.0f, (glass.height * glass.fill + 2 * ring) / p->size.y) : 1;
    }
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

// ---------------------------------------------------------------- lift and lower

void BottleControl::GotoPickUp() {
    engine::Engine& e = engine();
    e.tweens().Kill(node());
    pour.Lift(*this);
    e.SetActive(imgOutline, true);
    audioPickup.Play(e.audio());
    ctx().OnTubeLifted(*this);
}

void BottleControl::GodownPickUp() {
    engine::Engine& e = engine();
    e.tweens().Kill(node());
    pour.Lower(*this, true);
    e.SetActive(imgOutline, false);
    ctx().OnTubeLowered(*this);
}

void BottleControl::ShakeRefused() {
    pour.Shake(*this);
}

// ---------------------------------------------------------------- tap

void BottleControl::ClickEvent() {
    TubeContext& g = ctx();
    // Slides and an undo's pour back end before a tap acts on the board.
    g.SnapBoardMotion();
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

// ---------------------------------------------------------------- the pour

void BottleControl::MoveToPositionFill(BottleControl* otherBottle, int amount, int32_t id) {
    if (otherBottle != nullptr)
        pour.Pour(*this, *otherBottle, amount, id);
}

void BottleControl::SetPivot(engine::NodeId point) {
    engine::Engine& e = engine();
    const engine::Vec2 p = e.LocalPosition(point);
    const engine::Vec2 world = e.WorldPosition(point);
    e.SetLocalPosition(objBottle, {-p.x, -p.y});
    e.SetWorldPosition(node(), world);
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

void BottleControl::EndOwnPour() {
    // The stream stopped: one hidden layer comes to light, emptied boxes go.
    engine::Engine& e = engine();
    drainAmount = 0;
    const int revealed = RevealHighestHidden(idWater, indexInList, ctx().LevelRecord());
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
    SyncJoins();
    if (WaveControl* w = waveControl.Get()) {
        if (CheckNullWater())
            w->DeactiveIntant();
        else if (w->shown())
            ShowWaveOnTop(0);
    }
}

void BottleControl::SettleAtRest(bool clockwise) {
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
    ctx().OnTubeAtRest(*this);
}

void BottleControl::DeactiveWave() {
    if (WaveControl* w = waveControl.Get())
        w->Deactive();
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

void BottleControl::CallFill(float speed) {
    incoming.StartFlow(speed);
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

void BottleControl::CallDecreaseSpeed(BottleControl* /*bt*/, float speed) {
    engine::Engine& e = engine();
    if (incoming.EndFlow(speed)) {
        incoming = {};
        if (WaveControl* w = waveControl.Get())
            w->Deactive();
        SettleFill();
        audioSource.Stop(e.audio());
        FinishFill();
    } else if (incoming.Stalled()) {
        if (WaveControl* w = waveControl.Get())
            w->Deactive();
        audioSource.Stop(e.audio());
    }
}

void BottleControl::FinishFill() {
    if (!level::IsFinishedTube(idWater, count))
        return;
    engine::Engine& e = engine();
    TubeContext& g = ctx();
    g.CreateFinishObject(node(), ColorOf(idWater.front()));
    isFinish = true;
    g.OnTubeFinished(*this);
    DropLid();
    audioSourceFinish.Play(e.audio());
}

// ---------------------------------------------------------------- restore

void BottleControl::SetListIDWater(const std::vector<int32_t>& id, bool isfinish, bool redraw) {
    isFinish = isfinish;
    PlaceLid(isfinish);
    for (size_t i = 0; i < id.size() && i < idWater.size(); ++i)
        idWater[i] = id[i];
    if (!redraw)
        return;  // an undo's pour back draws the change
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

void BottleControl::CancelAnimations() {
    engine::Engine& e = engine();
    drainAmount = 0;
    e.tweens().Kill(node());
    e.tweens().Kill(objBottle);
    e.tasks().CancelOwned(node());
    if (WaveControl* w = waveControl.Get())
        e.tweens().Kill(w->node());
    audioSource.Stop(e.audio());
    pour.Cancel(*this);
}

}  // namespace gameplay
