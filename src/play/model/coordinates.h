#pragma once
// The coordinate frames of the play screen, in one place.
//
// Screen units: the screen is kReferenceHeight (1280) units high whatever its
//   pixels; its width is aspect x 1280. Origin at the screen centre, y up.
//   These are the units of the engine's height canvas, where the board is
//   drawn (the HUD is on the UI canvas, which fits the 720 x 1280 design).
// World units: screen units / 100 (the camera's orthographic half-height is
//   6.4). "Right of the screen centre" is world x > 0.
// Board units: the frame inside the board container, which is scaled by
//   1 / scale, so one board unit is 1 / scale screen units. The row
//   containers and the creation container share this frame; tube resting
//   positions, the layout, tube-template points and layer heights are in it
//   (tube views themselves are not scaled).
#include <cmath>

namespace gameplay::coords {

inline constexpr float kReferenceHeight = 1280.0f;  // screen units per screen height
inline constexpr float kScreenUnitsPerWorld = 100.0f;
inline constexpr float kCameraHalfHeight = kReferenceHeight / 2.0f / kScreenUnitsPerWorld;

// Screen width in screen units for a screen of any pixel size.
inline float ReferenceWidth(float screenWidth, float screenHeight) {
    return screenWidth / screenHeight * kReferenceHeight;
}

inline float ScreenToWorld(float s) {
    return s / kScreenUnitsPerWorld;
}
inline float WorldToScreen(float w) {
    return w * kScreenUnitsPerWorld;
}

inline float BoardToScreen(float b, float scale) {
    return b / scale;
}
inline float ScreenToBoard(float s, float scale) {
    return s * scale;
}

// The x100 and `scale` conversions the tube view uses between a world-space
// distance and a length in board units.
inline float BoardToWorld(float b, float scale) {
    return b / scale / kScreenUnitsPerWorld;
}
inline float WorldToBoard(float w, float scale) {
    return w * kScreenUnitsPerWorld * scale;
}

}  // namespace gameplay::coords
