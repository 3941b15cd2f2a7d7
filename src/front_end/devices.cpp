#include "front_end/devices.h"

#include <cstdio>

#include "platform/system_camera.h"
#include "platform/system_clock.h"
#include "platform/system_devices.h"

namespace tavrin {

Devices system_devices(const Settings& settings) {
    return Devices{system_camera_opener(), system_yes_no_dialog(), system_file_viewer(),
                   system_https_poster(settings.ca_file), std::make_unique<platform::SystemClock>(),
                   std::make_unique<webrtc::EnginePeerConnections>(), steady_wait_clock(), stdin};
}

}  // namespace tavrin
