#pragma once
// The "scan-intercom" role: scan camera 0 until a QR code gives a
// payload, store it in the inbound folder, verify it, ask the operator, accept or decline.

#include <chrono>
#include <cstddef>
#include <string>

#include "core/clock.h"
#include "core/error.h"
#include "core/settings.h"
#include "introductions/local_store.h"
#include "onboarding/camera.h"
#include "onboarding/dialog.h"

namespace tavrin {

inline constexpr std::chrono::seconds scan_deadline{120};
inline constexpr std::chrono::milliseconds scan_pause{40};
inline constexpr std::size_t largest_qr_payload = 65536;

struct ScanDevices {
    CameraOpener& cameras;
    YesNoDialog& dialog;
    Clock& clock;
};

// The store is needed only once a payload has been scanned and checked: the scanned file goes to
// its inbound folder, an accepted contact to its contacts folder.
Result<void> scan_intercom(const Settings& settings, const Result<LocalStore>& store, ScanDevices devices);

// Everything after the camera is off: check, store, verify, ask, accept or decline.
Result<void> take_scanned_payload(const Settings& settings, const Result<LocalStore>& store, const std::string& payload,
                                  YesNoDialog& dialog, Clock& clock);

// The question shown to the operator for a verified introduction, the same in every dialog. The
// ids are shown with escape_for_display, so that what the operator reads is the id that will be
// stored: a line break, a NUL or a right-to-left override in an id is shown as its escape, never
// acted on (and a NUL, which a dialog's text would end at, never reaches it).
std::string accept_question(std::string_view from_seat_id, std::string_view introduction_id);

}  // namespace tavrin
