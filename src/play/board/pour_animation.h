#pragma once
// The motions of one tube view as an explicit state machine, stepped by the
// view every frame: lift and lower, the refused pour's shake, the pour
// (travel and turn, stream, return) and the board's slides. A pour writes the
// board at the moments play relies on (the target's slots when it starts, the
// source's on arrival, the reveal when the stream stops, the tube free again
// when it is back); an undo's pour back and the slides only draw, and end at
// once when anything else needs the tube (Snap).
#include <cstdint>

#include "engine/behaviour.h"
#include "engine/ease.h"
#include "engine/math.h"
#include "play/board/pour_geometry.h"

namespace gameplay {

class BottleControl;

enum class PourPhase : int {
    Rest,       // at its place, upright
    Lifting,    // rising to the lifted height
    Lifted,     // held up, waiting for the second tap
    Lowering,   // going back down to its place
    Shaking,    // a refused pour: the shake, then Lowering (quietly)
    Moving,     // travel to the target while turning to the start angle
    Pouring,    // the stream runs while the tube turns on to the end angle
    Returning,  // back to its place, turning upright
    Sliding,    // a board motion into its place (a level start, a re-layout)
};
const char* PhaseName(PourPhase p);

// Durations of the drawing-only motions, in seconds.
inline constexpr float kShakeStep = 0.05f;         // per swing of the refused shake
inline constexpr float kPourBackMove = 0.12f;      // an undo's pour back: travel each way
inline constexpr float kPourBackStream = 0.2f;     // and its stream
inline constexpr float kStreamFall = 0.06f;        // the stream's front from the lip to the liquid
inline constexpr float kStreamTail = 0.14f;        // the last of it falling after the pour stops
inline constexpr float kSlideTime = 0.3f;          // a tube into its new place
inline constexpr float kSlideStagger = 0.025f;     // between tubes of a new board
inline constexpr float kStreamWidthShare = 0.11f;  // the stream's width, of the target's glass

class PourAnimation {
  public:
    PourPhase phase() const { return phase_; }
    // An undo's pour back (drawing only; the board was written at once).
    bool pouringBack() const { return back_; }
    float elapsed() const { return t_; }
    float duration() const { return duration_; }
    // The lip's height above the target's mouth the pour holds now (board units).
    float lipRaise() const { return lipRaise_; }

    void Lift(BottleControl& self);
    // Down to its place; during a shake the shake ends first.
    void Lower(BottleControl& self, bool click);
    void Shake(BottleControl& self);
    // A pour of `amount` layers of `id` into `target` (the target's slots are
    // written now).
    void Pour(BottleControl& self, BottleControl& target, int amount, int32_t id);
    // An undo's pour back into `target`: both slot lists already hold the
    // restored board; self still shows its layers before the undo and
    // `targetFrom` is the target's liquid level before it.
    void PourBack(BottleControl& self, BottleControl& target, int amount, float targetFrom);
    // From `from` (local position) into its place after `delay`, fading in when asked.
    void SlideIn(BottleControl& self, engine::Vec2 from, float delay, bool fade);
    // A drawing-only motion (slide, pour back) ends at once; true when one did.
    bool Snap(BottleControl& self);
    // Everything stops where it is (the view is about to go).
    void Cancel(BottleControl& self);

    void Update(BottleControl& self, float dt);
    // The stream's lower end on `target`'s liquid as it stands now (the
    // target calls it once it has filled for the frame).
    void FitStream(BottleControl& self, const BottleControl& target);
    void RemapRefs(engine::NodeRemap& r);

  private:
    void Start(PourPhase p, float duration, engine::Ease ease);
    void Place(BottleControl& self, float k);
    void PlanLip(BottleControl& self, BottleControl& target, float from, float to);
    // Away from its place towards `target` (the pivot at the lip, turning to the start angle).
    void SetOff(BottleControl& self, BottleControl& target, float travel);
    void Arrive(BottleControl& self);
    void StopStream(BottleControl& self);
    void Returned(BottleControl& self);
    void EndPourBack(BottleControl& self);
    void UpdateStream(BottleControl& self, float dt);
    void UpdateTail(BottleControl& self, float dt);

    PourPhase phase_ = PourPhase::Rest;
    bool back_ = false;
    float t_ = 0;
    float duration_ = 0;
    float delay_ = 0;
    engine::Ease ease_ = engine::kDefaultEase;
    engine::Vec2 fromPos_, toPos_;
    float fromAngle_ = 0, toAngle_ = 0;
    float fromAlpha_ = 1, toAlpha_ = 1;
    bool click_ = true;  // the put-down sound when lowering

    // The pour.
    engine::Ref<BottleControl> target_;
    int amount_ = 0;
    int32_t id_ = 0;
    int emptyBefore_ = 0;
    bool clockwise_ = false;
    float flowSpeed_ = 0;  // what this pour adds to the target's fill per second
    float waveHideAt_ = 0;
    bool waveHidden_ = false;
    float lipX_ = 0, mouthY_ = 0;
    RaiseCurve raise_;
    float lipRaise_ = 0;
    float targetFrom_ = 0, targetTo_ = 0;  // an undo's pour back: the target's level
    float streamT_ = 0;

    // The last of a stream still falling once its pour stopped.
    engine::NodeId tail_;
    engine::Ref<BottleControl> tailTarget_;
    float tailT_ = 0;
    float tailTop_ = 0;
    float tailWidth_ = 0;
};

}  // namespace gameplay
