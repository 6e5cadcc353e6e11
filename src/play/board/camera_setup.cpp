#include "play/board/camera_setup.h"

#include <algorithm>

#include "base/log.h"
#include "engine/engine.h"

namespace gameplay {

CameraFit CameraSetup::Fit(float aspect) const {
    CameraFit f;
    if (aspect <= 0)
        aspect = maxCameraRatio.x / maxCameraRatio.y;
    f.orthographicSize = std::min(minCameraOrthoSize * maxCameraRatio.x / maxCameraRatio.y / aspect,
                                  maxCameraOrthoSize);
    f.height = 2 * f.orthographicSize;
    f.width = f.height * aspect;
    return f;
}

void CameraSetup::Apply() {
    engine::Camera& cam = engine().camera();
    CameraFit f = Fit(cam.Aspect());
    cam.orthographicSize = f.orthographicSize;
    base::log::Info("Height = {} / Width = {}", f.height, f.width);
}

}  // namespace gameplay
