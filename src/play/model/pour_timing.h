#pragma once
// The timings and angles of the pour animation as plain functions, so the
// tube view only schedules tweens with them. Durations are in seconds; the
// ones marked "sped up" are divided by 3 while the triple-speed booster is on.
#include <vector>

namespace gameplay {

inline constexpr float kLiftTime = 0.1f;      // lift and lower, never sped up
inline constexpr float kWaveFadeTime = 0.1f;  // wave shrink, and its growth on a filling tube
inline constexpr float kWaveHideLead = 0.1f;  // source's wave hides this long before the pour ends
inline constexpr float kLiftHeight = 100.0f;  // board units, divided by the board scale
inline constexpr float kWaveStripWidth = 1600.0f;
inline constexpr float kWaveSpeed = 500.0f;  // units per second

float SpeedDivisor(bool isX3Time);  // 3 with the booster, else 1

// Sped up: travel to the pouring position, and back.
float TravelTime(float timeMove, bool isX3Time);
// Sped up: the further tilt while `amount` layers pour.
float PourTime(float timeFill, int amount, bool isX3Time);
// When, after the pour starts, the source's wave is hidden (never negative).
float WaveHideDelay(float pourTime);
// Wave growth on the pouring tube (sped up); on a filling tube it is kWaveFadeTime.
float WaveGrowTimeMove(float timeMove, bool isX3Time);

// Fractions of capacity per second one incoming pour adds: one layer per
// timeFill (sped up). Fixed when the view is set up.
float DefaultSpeedFill(int capacity, float timeFill, bool isX3Time);

// The resting y plus the lift, in board units.
float LiftedY(float restingY, float scale);

// Which way a source tilts: clockwise when the target is right of the screen centre.
bool TiltsClockwise(float targetWorldX);

// Index into an angle table for k empty slots of a tube of `slots` slots:
// k for tubes of more than 3 slots, k + 3 - slots otherwise.
int TiltAngleIndex(int emptySlots, int slots);
// The table entry, or 0 when the index is outside the table.
float TiltAngle(const std::vector<float>& table, int emptySlots, int slots);

// Rotation (degrees) the source turns to when it reaches the target:
// -start for a clockwise tilt, +start otherwise; start uses e empty slots.
float StartRotation(const std::vector<float>& angleClamp1, const std::vector<float>& angleClamp2,
                    bool clockwise, int emptySlots, int slots);
// Rotation at the end of the pour: 360 - b after a clockwise tilt (the angle
// is above 180 then), +b otherwise; b uses e + amount empty slots.
float EndRotation(const std::vector<float>& angleClamp1, const std::vector<float>& angleClamp2,
                  float currentRotation, int emptySlots, int amount, int slots);
// The upright rotation to return to: 360 when the angle is above 180, else 0.
float ReturnRotation(float currentRotation);
// The tilt measured from upright: 360 - angle when above 180.
float TiltFromUpright(float rotation);

// Wave scroll: the new offset brought back into 0 .. 1600, and the speed's sign.
float WaveSpeedFor(float rotation);
float AdvanceWaveOffset(float ofset, float speed, float dt);

// Incoming pours of one target: the counter and speed of CallFill and
// CallDecreaseSpeed, without the drawing.
struct IncomingPours {
    int countBottleinFill = 0;
    float speedFill = 0;
    bool isFilling = false;

    // A pour was committed into this tube (ChangeToPrepairFill).
    void Reserve();
    // The source reached its pouring position (CallFill).
    void StartFlow(float defaultSpeedFill);
    // One pour ended. True when it was the last: settle, then run the finish test.
    bool EndFlow(float defaultSpeedFill);
    // Pours still counted but none flowing: the wave and fill sound stop.
    bool Stalled() const { return countBottleinFill > 0 && speedFill <= 0; }
};

}  // namespace gameplay
