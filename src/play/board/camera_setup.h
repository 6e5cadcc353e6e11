#pragma once
// Screen fitting of the world camera: the scene's width always fits.
#include <string>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace engine {
class Camera;
}

namespace gameplay {

struct CameraFit {
    float orthographicSize = 0;  // half-height
    float height = 0;            // full height
    float width = 0;             // full width
};

class CameraSetup : public engine::Behaviour {
  public:
    engine::Vec2 maxCameraRatio{9, 22};  // reference shape, width to height
    float minCameraOrthoSize = 3.6f;     // half-height at the reference shape
    float maxCameraOrthoSize = 4.8f;     // largest half-height
    engine::Vec2 minCameraRatio{3, 4};   // not used

    // Half-height for a screen of aspect `a` (width / height).
    CameraFit Fit(float aspect) const;
    // Sizes the engine's camera and logs "Height = h / Width = w".
    void Apply();
    void Awake() override { Apply(); }
    void OnScreenResized() override { Apply(); }
    const char* TypeName() const override { return "CameraSetup"; }
};

}  // namespace gameplay
