#pragma once
// This machine's camera behind the interface the scanning flow uses. Only the front end builds it.

#include <memory>

#include "onboarding/camera.h"

namespace tavrin::platform {

// V4L2 here, Media Foundation on Windows.
std::unique_ptr<CameraOpener> system_camera_opener();

}  // namespace tavrin::platform
