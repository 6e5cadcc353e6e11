#include "play/board/pour_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "play/board/wave_control.h"
#include "play/model/coordinates.h"
#include "play/model/pour_steps.h"
#include "play/model/pour_timing.h"
#include "play/model/tube_layers.h"

namespace gameplay {
namespace {

using engine::Vec2;

constexpr float kShake[] = {7.0f, -7.0f, 4.0f, -4.0f, 0.0f};  // degrees, one per swing
constexpr float kSlideRise = 160.0f;  // board units a new board's tubes rise into place

// -180..180: a clockwise tilt read as 360 - a is the same turn as -a.
float Signed(float degrees) {
    const float a = engine::NormalizeAngle(degrees);
    return a > 180 ? a - 360 : a;
}

// The rectangle of a node's picture in the board's frame (the node upright),
// its top cut where a vertical fill ends.
BoardRect RectInBoard(const engine::Engine& e, engine::NodeId node, engine::NodeId board) {
    const engine::Node* n = e.TryGet(node);
    if (!n)
        return {};
    float top = n->size.y / 2;
    if (n->image && n->image->fillMethod == engine::FillMethod::Vertical)
        top = -n->size.y / 2 + n->size.y * std::clamp(n->image->fillAmount, 0.0f, 1.0f);
    const Vec2 a = e.WorldToLocal(board, e.LocalToWorld(node, {-n->size.x / 2, -n->size.y / 2}));
    const Vec2 b = e.WorldToLocal(board, e.LocalToWorld(node, {n->size.x / 2, top}));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

const char* PhaseName(PourPhase p) {
    switch (p) {
        case PourPhase::Rest:
            return "rest";
        case PourPhase::Lifting:
            return "lifting";
        case PourPhase::Lifted:
            return "lifted";
        case PourPhase::Lowering:
            return "lowering";
        case PourPhase::Shaking:
            return "shaking";
        case PourPhase::Moving:
            return "moving";
        case PourPhase::Pouring:
            return "pouring";
        case PourPhase::Returning:
            return "returning";
        case PourPhase::Sliding:
            return "sliding";
    }
    return "?";
}

void PourAnimation::Start(PourPhase p, float duration, engine::Ease ease) {
    phase_ = p;
    t_ = 0;
    delay_ = 0;
    duration_ = std::max(0.0f, duration);
    ease_ = ease;
}

// ---------------------------------------------------------------- lift, lower, shake

void PourAnimation::Lift(BottleControl& self) {
    engine::Engine& e = self.engine();
    Snap(self);
    e.SetRotation(self.objBottle, 0);  // a shake cut short
    fromPos_ = e.LocalPosition(self.node());
    toPos_ = {self.startPosition.x, LiftedY(self.startPosition.y, self.ctx().BoardScale())};
    Start(PourPhase::Lifting, kLiftTime, engine::kDefaultEase);
}

void PourAnimation::Lower(BottleControl& self, bool click) {
    engine::Engine& e = self.engine();
    if (phase_ == PourPhase::Shaking)
        return;  // the shake lowers the tube once it has played
    Snap(self);
    fromPos_ = e.LocalPosition(self.node());
    toPos_ = self.startPosition;
    click_ = click;
    Start(PourPhase::Lowering, kLiftTime, engine::kDefaultEase);
    if (click_)
        self.audioPickDown.Play(e.audio());
}

void PourAnimation::Shake(BottleControl& self) {
    engine::Engine& e = self.engine();
    e.SetRotation(self.objBottle, 0);
    fromPos_ = e.LocalPosition(self.node());
    Start(PourPhase::Shaking, kShakeStep * static_cast<float>(std::size(kShake)),
          engine::Ease::Linear);
    self.audioRefuse.Play(e.audio());
}

// ---------------------------------------------------------------- the pour

void PourAnimation::PlanLip(BottleControl& self, BottleControl& target, float from, float to) {
    engine::Engine& e = self.engine();
    TubeContext& g = self.ctx();
    const engine::NodeId board = g.BoardNode();
    PourScene s;
    s.glass = self.GlassOutline();
    const float h = e.Size(self.imgBottle).y;
    const engine::NodeId pivot = self.trsPar[clockwise_ ? 1 : 2];
    s.pivot = e.LocalPosition(pivot);
    const engine::NodeId landing = target.trsOtherBottle[clockwise_ ? 1 : 0];
    s.lipX = e.WorldToLocal(board, e.WorldPosition(landing)).x;
    s.mouthY = e.WorldToLocal(board, e.WorldPosition(target.trsPar[1])).y;
    // The board's frame is unrotated, so the tube's angle there is its own.
    // A pixel or two of air between the held glass and the others.
    const float gap = 2 * self.PixelInBoard();
    auto grown = [gap](BoardRect r) {
        return BoardRect{r.x0 - gap, r.y0 - gap, r.x1 + gap, r.y1 + gap};
    };
    for (const BottleControl* b : g.Tubes()) {
        if (b == &self || b->isWorking)
            continue;  // a tube in flight is no place to avoid
        s.obstacles.push_back(grown(RectInBoard(e, b->imgBottle, board)));
        if (e.ActiveInHierarchy(b->lidObj))
            s.obstacles.push_back(grown(RectInBoard(e, b->lidObj, board)));
    }
    s.minRaise = std::max(6.0f, 3 * self.PixelInBoard());
    s.maxRaise = h;
    raise_ = LipRaiseCurve(s, Signed(from), Signed(to));
    lipX_ = s.lipX;
    mouthY_ = s.mouthY;
    lipRaise_ = raise_.At(Signed(from));
}

void PourAnimation::SetOff(BottleControl& self, BottleControl& target, float travel) {
    engine::Engine& e = self.engine();
    self.Reparent(self.ctx().BoardNode());
    e.SetAsLastSibling(self.node());  // drawn above every other tube
    self.isActiveRoteChange = true;
    const float targetWorldX = coords::ScreenToWorld(e.WorldPosition(target.node()).x);
    clockwise_ = TiltsClockwise(targetWorldX);
    self.SetPivot(self.trsPar[clockwise_ ? 1 : 2]);
    const int slots = static_cast<int>(self.idWater.size());
    const float startRot =
        StartRotation(self.angleClamp1, self.angleClamp2, clockwise_, emptyBefore_, slots);
    const float endRot =
        EndRotation(self.angleClamp1, self.angleClamp2, engine::NormalizeAngle(startRot),
                    emptyBefore_, amount_, slots);
    PlanLip(self, target, startRot, endRot);
    fromPos_ = e.LocalPosition(self.node());
    toPos_ = {lipX_, mouthY_ + lipRaise_};
    fromAngle_ = e.Rotation(self.node());
    toAngle_ = startRot;
    Start(PourPhase::Moving, travel, engine::kDefaultEase);
}

void PourAnimation::Pour(BottleControl& self, BottleControl& target, int amount, int32_t id) {
    engine::Engine& e = self.engine();
    Snap(self);
    back_ = false;
    target_ = &target;
    amount_ = amount;
    id_ = id;
    emptyBefore_ = self.EmptySlots();
    e.SetActive(self.imgOutline, false);
    e.SetRotation(self.objBottle, 0);
    e.tweens().Kill(self.node());
    self.isWorking = true;
    self.pendingRemoval = amount;
    self.ShowWaveOnTop(0);
    target.ChangeToPrepairFill(id, amount);
    self.SetRaycast(false);
    SetOff(self, target, self.Travel());
}

void PourAnimation::PourBack(BottleControl& self, BottleControl& target, int amount,
                             float targetFrom) {
    Snap(self);
    back_ = true;
    target_ = &target;
    amount_ = amount;
    emptyBefore_ = self.EmptySlots() - amount;
    // The target shows its level before the undo and fills as the stream runs.
    targetFrom_ = targetFrom;
    targetTo_ = target.valueWaterCurrent;
    const int filledTo = target.FilledSlots();
    for (int i = filledTo - amount; i < filledTo; ++i) {
        if (i >= 0 && i < static_cast<int>(target.imgWater.size()))
            target.SetLayerImage(static_cast<size_t>(i), 0);
    }
    target.Restack();
    target.valueWaterCurrent = targetFrom;
    SetOff(self, target, kPourBackMove);
}

void PourAnimation::Arrive(BottleControl& self) {
    engine::Engine& e = self.engine();
    TubeContext& g = self.ctx();
    BottleControl* target = target_.Get();
    const int slots = static_cast<int>(self.idWater.size());
    float pour = kPourBackStream;
    engine::Color colour{1, 1, 1, 1};
    if (back_) {
        // The layers given back still show above what the tube keeps.
        self.drainFrom = self.FilledSlots();
        if (static_cast<size_t>(self.drainFrom) < self.imgWater.size()) {
            if (const engine::Node* n =
                    e.TryGet(self.imgWater[static_cast<size_t>(self.drainFrom)]))
                colour = n->image->color;
        }
    } else {
        // Speed and time from one reading of the booster, so the target's
        // liquid ends exactly where the source's stream does.
        flowSpeed_ = DefaultSpeedFill(self.count, g.TimeFill(), g.IsX3Time());
        pour = PourTime(g.TimeFill(), amount_, g.IsX3Time());
        if (target)
            target->CallFill(flowSpeed_);
        ClearTopLayers(self.idWater, amount_);
        self.pendingRemoval = 0;
        self.drainFrom = self.FilledSlots();
        self.valueWaterCurrent =
            static_cast<float>(self.FilledSlots()) / static_cast<float>(self.count);
        colour = self.ColorOf(id_);
    }
    self.drainAmount = amount_;
    waveHideAt_ = WaveHideDelay(pour);
    waveHidden_ = back_;

    self.waterFall = g.GetImageWaterFall();
    if (self.waterFall) {
        e.SetParent(self.waterFall, g.BoardNode(), false);
        e.SetActive(self.waterFall, true);
        e.SetRotation(self.waterFall, 0);
        e.SetLocalScale(self.waterFall, {1, 1});
        if (engine::Node* s = e.Get(self.waterFall)) {
            s->image->color = colour;
            s->size = {0, 0};
        }
        // Under the source, above every tube it pours over.
        e.SetAsLastSibling(self.waterFall);
        e.SetAsLastSibling(self.node());
    }
    streamT_ = 0;

    // A clockwise tilt reads as an angle above 180 from here on.
    const float now = engine::NormalizeAngle(e.Rotation(self.node()));
    e.SetRotation(self.node(), now);
    const float end =
        EndRotation(self.angleClamp1, self.angleClamp2, now, emptyBefore_, amount_, slots);
    self.drainFromAngle = now;
    self.drainToAngle = end;
    fromAngle_ = now;
    toAngle_ = end;
    Start(PourPhase::Pouring, pour, engine::Ease::Linear);
}

void PourAnimation::StopStream(BottleControl& self) {
    engine::Engine& e = self.engine();
    TubeContext& g = self.ctx();
    if (tail_) {
        g.ReleaseWaterFall(tail_);
        tail_ = {};
    }
    if (!self.waterFall)
        return;
    // The last of the liquid falls on from where the lip was.
    tail_ = self.waterFall;
    self.waterFall = {};
    tailTarget_ = target_;
    tailT_ = 0;
    const engine::Node* s = e.TryGet(tail_);
    tailTop_ = e.LocalPosition(tail_).y + (s ? s->size.y / 2 : 0);
    tailWidth_ = s ? s->size.x : 0;
}

void PourAnimation::Returned(BottleControl& self) {
    if (back_) {
        EndPourBack(self);
        return;
    }
    phase_ = PourPhase::Rest;
    target_ = {};
    self.SettleAtRest(clockwise_);
}

void PourAnimation::EndPourBack(BottleControl& self) {
    engine::Engine& e = self.engine();
    const PourPhase was = phase_;
    phase_ = PourPhase::Rest;
    back_ = false;
    if (self.waterFall) {
        self.ctx().ReleaseWaterFall(self.waterFall);
        self.waterFall = {};
    }
    self.drainAmount = 0;
    if (was == PourPhase::Moving || was == PourPhase::Pouring)
        self.PivotToCentre();
    self.isActiveRoteChange = false;
    e.SetRotation(self.node(), 0);
    e.SetRotation(self.bottle, 0);
    const Point2 rest =
        self.tmpl.trsClamp.empty() ? Point2{0, self.tmpl.liquidBottomY} : self.tmpl.trsClamp[0];
    e.SetLocalPosition(self.bottle, {rest.x, rest.y});
    e.SetParent(self.node(), self.par, true);
    e.SetLocalPosition(self.node(), self.startPosition);
    self.ShowLayersAtRest();
    if (BottleControl* t = target_.Get())
        t->ShowLayersAtRest();
    target_ = {};
}

// ---------------------------------------------------------------- board motion

void PourAnimation::SlideIn(BottleControl& self, Vec2 from, float delay, bool fade) {
    if (phase_ != PourPhase::Rest && phase_ != PourPhase::Sliding && phase_ != PourPhase::Lowering)
        return;  // a tube on its way keeps its own motion
    fromPos_ = fade ? Vec2{self.startPosition.x, self.startPosition.y - kSlideRise} : from;
    toPos_ = self.startPosition;
    fromAlpha_ = fade ? 0.0f : 1.0f;
    toAlpha_ = 1.0f;
    Start(PourPhase::Sliding, kSlideTime, engine::Ease::OutCubic);
    delay_ = delay;
    Place(self, 0);
    self.SyncJoins();
}

bool PourAnimation::Snap(BottleControl& self) {
    engine::Engine& e = self.engine();
    if (phase_ == PourPhase::Sliding) {
        phase_ = PourPhase::Rest;
        e.SetLocalPosition(self.node(), self.startPosition);
        if (engine::Node* n = e.TryGet(self.node()))
            n->alpha = 1;
        self.SyncJoins();
        return true;
    }
    if (back_ && (phase_ == PourPhase::Moving || phase_ == PourPhase::Pouring ||
                  phase_ == PourPhase::Returning)) {
        EndPourBack(self);
        return true;
    }
    return false;
}

void PourAnimation::Cancel(BottleControl& self) {
    TubeContext& g = self.ctx();
    phase_ = PourPhase::Rest;
    back_ = false;
    target_ = {};
    if (tail_) {
        g.ReleaseWaterFall(tail_);
        tail_ = {};
    }
    if (self.waterFall) {
        g.ReleaseWaterFall(self.waterFall);
        self.waterFall = {};
    }
}

// ---------------------------------------------------------------- per frame

void PourAnimation::Place(BottleControl& self, float k) {
    engine::Engine& e = self.engine();
    const float p = engine::Evaluate(ease_, std::clamp(k, 0.0f, 1.0f));
    auto lerp = [p](Vec2 a, Vec2 b) { return Vec2{a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p}; };
    switch (phase_) {
        case PourPhase::Lifting:
        case PourPhase::Lowering:
            e.SetLocalPosition(self.node(), lerp(fromPos_, toPos_));
            break;
        case PourPhase::Sliding:
            e.SetLocalPosition(self.node(), lerp(fromPos_, toPos_));
            if (engine::Node* n = e.TryGet(self.node()))
                n->alpha = fromAlpha_ + (toAlpha_ - fromAlpha_) * p;
            break;
        case PourPhase::Moving:
        case PourPhase::Returning:
            e.SetLocalPosition(self.node(), lerp(fromPos_, toPos_));
            e.SetRotation(self.node(), fromAngle_ + (toAngle_ - fromAngle_) * p);
            break;
        case PourPhase::Pouring: {
            const float a = fromAngle_ + (toAngle_ - fromAngle_) * p;
            e.SetRotation(self.node(), a);
            // The lip follows the turn down, staying clear of the other tubes.
            lipRaise_ = raise_.At(Signed(a));
            e.SetLocalPosition(self.node(), {lipX_, mouthY_ + lipRaise_});
            break;
        }
        case PourPhase::Shaking: {
            const float step = t_ / kShakeStep;
            const size_t i = std::min(static_cast<size_t>(step), std::size(kShake) - 1);
            const float from = i == 0 ? 0.0f : kShake[i - 1];
            const float f = engine::Evaluate(engine::kDefaultEase,
                                             std::clamp(step - static_cast<float>(i), 0.0f, 1.0f));
            e.SetRotation(self.objBottle, from + (kShake[i] - from) * f);
            break;
        }
        case PourPhase::Rest:
        case PourPhase::Lifted:
            break;
    }
}

void PourAnimation::Update(BottleControl& self, float dt) {
    engine::Engine& e = self.engine();
    UpdateTail(self, dt);
    if (phase_ == PourPhase::Rest || phase_ == PourPhase::Lifted)
        return;
    if (delay_ > 0) {
        delay_ -= dt;
        if (delay_ > 0)
            return;
        dt = -delay_;
        delay_ = 0;
    }
    t_ += dt;
    const bool done = t_ >= duration_ - 1e-5f;
    Place(self, duration_ > 0 ? t_ / duration_ : 1.0f);
    if (phase_ == PourPhase::Pouring) {
        if (!waveHidden_ && t_ >= waveHideAt_ - 1e-5f) {
            waveHidden_ = true;
            self.DeactiveWave();
        }
        if (back_) {
            if (BottleControl* t = target_.Get()) {
                const float k = duration_ > 0 ? std::min(1.0f, t_ / duration_) : 1.0f;
                t->valueWaterCurrent = targetFrom_ + (targetTo_ - targetFrom_) * k;
                std::vector<float> heights;
                for (size_t i = 0; i < t->imgWater.size(); ++i)
                    heights.push_back(t->LayerHeight(static_cast<int>(i)));
                ApplyFillLevel(heights, t->valueWaterCurrent, {t->count, t->hightBottle});
                for (size_t i = 0; i < heights.size(); ++i)
                    t->SetLayerImage(i, heights[i]);
                t->Restack();
            }
        }
        UpdateStream(self, dt);
    }
    if (!done)
        return;
    switch (phase_) {
        case PourPhase::Lifting:
            phase_ = PourPhase::Lifted;
            break;
        case PourPhase::Lowering:
            phase_ = PourPhase::Rest;
            break;
        case PourPhase::Sliding:
            phase_ = PourPhase::Rest;
            self.SyncJoins();  // faded in: the joins again
            break;
        case PourPhase::Shaking:
            e.SetRotation(self.objBottle, 0);
            fromPos_ = e.LocalPosition(self.node());
            toPos_ = self.startPosition;
            click_ = false;  // the refusal's own sound is the answer
            Start(PourPhase::Lowering, kLiftTime, engine::kDefaultEase);
            break;
        case PourPhase::Moving:
            Arrive(self);
            break;
        case PourPhase::Pouring: {
            self.drainAmount = 0;
            StopStream(self);
            BottleControl* target = target_.Get();
            if (back_) {
                self.ShowLayersAtRest();
                if (target)
                    target->ShowLayersAtRest();
            } else {
                self.EndOwnPour();
                if (target)
                    target->CallDecreaseSpeed(&self, flowSpeed_);
            }
            self.PivotToCentre();
            fromPos_ = e.LocalPosition(self.node());
            toPos_ = self.startPosition;
            fromAngle_ = e.Rotation(self.node());
            toAngle_ = ReturnRotation(fromAngle_);
            Start(PourPhase::Returning, back_ ? kPourBackMove : self.Travel(),
                  engine::kDefaultEase);
            break;
        }
        case PourPhase::Returning:
            Returned(self);
            break;
        case PourPhase::Rest:
        case PourPhase::Lifted:
            break;
    }
}

void PourAnimation::UpdateStream(BottleControl& self, float dt) {
    engine::Engine& e = self.engine();
    BottleControl* target = target_.Get();
    if (!self.waterFall || !target)
        return;
    streamT_ += dt;
    const engine::NodeId board = self.ctx().BoardNode();
    const Vec2 lip = e.WorldToLocal(board, e.WorldPosition(self.node()));
    const float surface = target->SurfaceIn(board).y;
    const float width = kStreamWidthShare * target->tmpl.glassWidth;
    const StreamSpan s = StreamBetween(lip.y, surface, width, streamT_ / kStreamFall, 0);
    e.SetLocalPosition(self.waterFall, {lip.x, (s.top + s.bottom) / 2});
    if (engine::Node* n = e.Get(self.waterFall))
        n->size = {s.width, s.top - s.bottom};
}

void PourAnimation::FitStream(BottleControl& self, const BottleControl& target) {
    engine::Engine& e = self.engine();
    const float surface = target.SurfaceIn(self.ctx().BoardNode()).y;
    for (engine::NodeId n : {self.waterFall, tail_}) {
        const bool onTarget = n == self.waterFall ? target_.Is(&target) : tailTarget_.Is(&target);
        engine::Node* s = n ? e.TryGet(n) : nullptr;
        if (!s || !onTarget || s->size.y <= 0)
            continue;
        // Keep the upper end, move the lower one.
        const float top = s->position.y + s->size.y / 2;
        const float bottom = std::min(top, surface);
        s->size.y = top - bottom;
        s->position.y = (top + bottom) / 2;
    }
}

void PourAnimation::UpdateTail(BottleControl& self, float dt) {
    engine::Engine& e = self.engine();
    if (!tail_)
        return;
    tailT_ += dt;
    BottleControl* target = tailTarget_.Get();
    if (!target || tailT_ >= kStreamTail || !e.IsAlive(tail_)) {
        self.ctx().ReleaseWaterFall(tail_);
        tail_ = {};
        return;
    }
    const float surface = target->SurfaceIn(self.ctx().BoardNode()).y;
    const StreamSpan s = StreamBetween(tailTop_, surface, tailWidth_, 1, tailT_ / kStreamTail);
    const float x = e.LocalPosition(tail_).x;
    e.SetLocalPosition(tail_, {x, (s.top + s.bottom) / 2});
    if (engine::Node* n = e.Get(tail_))
        n->size = {s.width, s.top - s.bottom};
}

void PourAnimation::RemapRefs(engine::NodeRemap& r) {
    r(tail_);
    r(target_);
    r(tailTarget_);
}

}  // namespace gameplay
