#pragma once
// The one set of outside devices of a run, built here and lent to the roles. Status output is not
// among them: it has one process-wide sink (core/status_line.h).

#include <cstdio>
#include <memory>

#include "call/wait_clock.h"
#include "call/webrtc/peer_connection.h"
#include "core/clock.h"
#include "core/settings.h"
#include "introductions/https_poster.h"
#include "onboarding/camera.h"
#include "onboarding/dialog.h"
#include "onboarding/file_viewer.h"

namespace tavrin {

struct Devices {
    std::unique_ptr<CameraOpener> cameras;
    std::unique_ptr<YesNoDialog> dialog;
    std::unique_ptr<FileViewer> viewer;
    std::unique_ptr<HttpsPoster> https;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<webrtc::PeerConnectionFactory> peers;
    std::unique_ptr<WaitClock> call_clock;
    std::FILE* operator_input = nullptr;  // the operator's answers to prompts: standard input
};

// This machine's devices with the given settings. Building them opens nothing: each device
// reaches the system only when a role first uses it.
Devices system_devices(const Settings& settings);

}  // namespace tavrin
