#pragma once
// Scrolling with momentum along one axis, for content that keeps moving
// after a fling. While held, the content follows the finger exactly and the
// speed is estimated from the last frames; let go, it carries on at that
// speed and keeps `keepPerFrame` of it over each 1/60 s, so a drag released
// at speed slows by itself at any frame rate. Below `stopSpeed` it stops:
// a decay waited out to exactly 0 would creep for thousands of frames.
// Speeds are capped at `maxSpeed`, so one frame never jumps further than
// the content can follow. Wheel notches give it a kick.
namespace engine {

struct MomentumDef {
    float keepPerFrame = 0.95f;  // share of the speed kept over each 1/60 s, 0..1
    float stopSpeed = 6.0f;      // units per second: slower stops
    float maxSpeed = 30000.0f;   // units per second, either way
    float follow = 0.6f;         // weight of the newest frame in the speed while held
};

class Momentum {
  public:
    explicit Momentum(MomentumDef def = {});

    // A drag begins: the content stops and follows the finger.
    void Grab();
    // The finger moved `delta` units since its last event.
    void Drag(float delta);
    // The drag ends: the content carries on at the estimated speed.
    void Release();
    // Adds `speed` units per second (a wheel notch), within the cap.
    void Kick(float speed);
    // Stands still, not held.
    void Stop();

    // This frame's move: while held (or in the frame of the release), what
    // the finger moved since the last step; else speed × dt, after which
    // the speed decays. 0 when still.
    float Step(float dt);

    float speed() const { return speed_; }  // units per second
    bool held() const { return held_; }
    bool moving() const { return held_ || pending_ != 0 || speed_ != 0; }
    const MomentumDef& def() const { return def_; }

  private:
    float Cap(float v) const;
    MomentumDef def_;
    float speed_ = 0;
    float pending_ = 0;  // finger movement not yet stepped
    bool held_ = false;
};

}  // namespace engine
