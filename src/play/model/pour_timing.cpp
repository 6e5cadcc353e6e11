#include "play/model/pour_timing.h"

#include <algorithm>
#include <cmath>

namespace gameplay {

float SpeedDivisor(bool isX3Time) {
    return isX3Time ? 3.0f : 1.0f;
}

float TravelTime(float timeMove, bool isX3Time) {
    return timeMove / SpeedDivisor(isX3Time);
}

float PourTime(float timeFill, int amount, bool isX3Time) {
    return timeFill / SpeedDivisor(isX3Time) * static_cast<float>(amount);
}

float WaveHideDelay(float pourTime) {
    return std::max(0.0f, pourTime - kWaveHideLead);
}

float WaveGrowTimeMove(float timeMove, bool isX3Time) {
    return TravelTime(timeMove, isX3Time);
}

float DefaultSpeedFill(int capacity, float timeFill, bool isX3Time) {
    return (1.0f / static_cast<float>(capacity)) / (timeFill / SpeedDivisor(isX3Time));
}

float LiftedY(float restingY, float scale) {
    return restingY + kLiftHeight / scale;
}

bool TiltsClockwise(float targetWorldX) {
    return targetWorldX > 0;
}

int TiltAngleIndex(int emptySlots, int slots) {
    return slots > 3 ? emptySlots : emptySlots + 3 - slots;
}

float TiltAngle(const std::vector<float>& table, int emptySlots, int slots) {
    const int i = TiltAngleIndex(emptySlots, slots);
    if (i < 0 || i >= static_cast<int>(table.size()))
        return 0;
    return table[static_cast<size_t>(i)];
}

float StartRotation(const std::vector<float>& angleClamp1, const std::vector<float>& angleClamp2,
                    bool clockwise, int emptySlots, int slots) {
    return clockwise ? -TiltAngle(angleClamp2, emptySlots, slots)
                     : TiltAngle(angleClamp1, emptySlots, slots);
}

float EndRotation(const std::vector<float>& angleClamp1, const std::vector<float>& angleClamp2,
                  float currentRotation, int emptySlots, int amount, int slots) {
    const int k = emptySlots + amount;
    return currentRotation > 180 ? 360 - TiltAngle(angleClamp2, k, slots)
                                 : TiltAngle(angleClamp1, k, slots);
}

float ReturnRotation(float currentRotation) {
    return currentRotation > 180 ? 360.0f : 0.0f;
}

float TiltFromUpright(float rotation) {
    return rotation > 180 ? 360 - rotation : rotation;
}

float WaveSpeedFor(float rotation) {
    return rotation > 180 ? -kWaveSpeed : kWaveSpeed;
}

float AdvanceWaveOffset(float ofset, float speed, float dt) {
    float o = ofset + dt * speed;
    o = std::fmod(o, kWaveStripWidth);
    if (o < 0)
        o += kWaveStripWidth;
    return o;
}

void IncomingPours::Reserve() {
    isFilling = true;
    ++countBottleinFill;
}

void IncomingPours::StartFlow(float defaultSpeedFill) {
    speedFill += defaultSpeedFill;
}

bool IncomingPours::EndFlow(float defaultSpeedFill) {
    speedFill -= defaultSpeedFill;
    countBottleinFill = std::max(0, countBottleinFill - 1);
    if (countBottleinFill > 0)
        return false;
    speedFill = 0;
    isFilling = false;
    return true;
}

}  // namespace gameplay
