/*
 * Creates the system-backed devices in one place and hands their ownership to the caller; of the
 * settings, only the CA file is used.
 */
#include "front_end/devices.h"

#include <cstdio>

#include "platform/system_camera.h"
#include "platform/system_clock.h"
#include "platform/system_devices.h"

namespace tavrin {

Devices system_devices(const Settings& settings) {
    // Values follow the member order of Devices; stdin is borrowed, not owned.
    return Devices{platform::system_camera_opener(),
                   platform::system_yes_no_dialog(),
                   platform::system_file_viewer(),
                   platform::system_https_poster(settings.ca_file),
                   std::make_unique<platform::SystemClock>(),
                   std::make_unique<webrtc::EnginePeerConnections>(),
                   steady_wait_clock(),
                   stdin};
}

}  // namespace tavrin
