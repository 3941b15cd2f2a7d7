/*
 * Turns a QR code seen by camera 0 into an accepted or declined contact. scan_intercom gets the
 * payload from scan_for_payload and hands it to take_scanned_payload, which checks it, writes it
 * to a file, has it verified and asks the operator. accept and decline then work from that file's
 * path, not from the payload in memory. A step that fails returns its error through TRY and skips
 * the rest, so the status lines already written show how far the run came.
 */
#include "core/path_text.h"
#include "core/status_line.h"
#include "core/strict_json.h"
#include "introductions/inbound_introduction.h"
#include "introductions/local_files.h"
#include "introductions/local_store.h"
#include "onboarding/frame_scanner.h"
#include "onboarding/random_uuid.h"
#include "onboarding/scan_intercom.h"

namespace tavrin {
namespace {

// Grabs frames until one holds a QR code with a non-empty payload. Whatever way this returns, the
// frame, the scanner and then the camera are released (in that order) on the way out.
Result<std::string> scan_for_payload(CameraOpener& cameras, Clock& clock) {
    const std::unique_ptr<Camera> camera = TRY(cameras.open_camera(0, CameraFormatRequest{}));
    TRY_VOID(camera->open_stream());
    status_line("CAMERA_STREAM_OPEN", "PASS");
    // Counted from the open stream, so a slow camera start does not use up scanning time.
    const auto deadline = clock.now() + scan_deadline;
    FrameScanner scanner;
    while (true) {
        // Only here is the deadline looked at: a blocking grab is not cut short, and a code found
        // in the last iteration is still taken.
        if (clock.now() >= deadline) return fail_code("QR_SCAN_TIMEOUT");
        const CameraFrame frame = TRY(camera->grab_frame());
        // A failed grab or scan ends the whole role; only a frame without a usable payload leads
        // to another round. With several codes in one frame, the first non-empty payload wins.
        for (std::string& payload : TRY(scanner.scan(frame))) {
            if (payload.empty()) continue;
            status_line("QR_PAYLOAD_DECODED", "PASS");
            // payload is a reference, so without the move the string would be copied into the
            // result.
            return std::move(payload);
        }
        clock.sleep_for(scan_pause);
    }
}

// The status lines come after TRY, so a failed acceptance never reports an established
// relationship.
Result<void> accept(const Settings& settings, const Result<LocalStore>& store, const std::filesystem::path& path,
                    Clock& clock) {
    const AcceptedIntroduction accepted = TRY(accept_introduction(settings, store, path, clock));
    status_line("RELATIONSHIP_ID", accepted.relationship.relationship_id);
    status_line("LOCAL_SEAT_ID", accepted.relationship.local_seat_id);
    status_line("REMOTE_SEAT_ID", accepted.relationship.remote_seat_id);
    status_line("RELATIONSHIP_PATH", path_text(accepted.path));
    status_line("CONTACT_RELATIONSHIP_ESTABLISHED", "TRUE");
    status_line("SCAN_INTERCOM_ACCEPT", "PASS");
    return {};
}

Result<void> decline(const Settings& settings, const std::filesystem::path& path, Clock& clock) {
    TRY_VOID(decline_introduction(settings, path, clock));
    status_line("CONTACT_RELATIONSHIP_ESTABLISHED", "FALSE");
    status_line("INTRODUCTION_DECLINED", "TRUE");
    status_line("SCAN_INTERCOM_DECLINE", "PASS");
    return {};
}

}  // namespace

std::string accept_question(std::string_view from_seat_id, std::string_view introduction_id) {
    std::string text = "Verified Tavrin introduction.\n\nFrom seat:\n";
    text.append(escape_for_display(from_seat_id));
    text.append("\n\nIntroduction:\n").append(escape_for_display(introduction_id));
    text.append("\n\nAccept this contact?");
    return text;
}

// The size and JSON checks come before anything touches the disk, so a payload they refuse leaves
// no file behind.
Result<void> take_scanned_payload(const Settings& settings, const Result<LocalStore>& store, const std::string& payload,
                                  YesNoDialog& dialog, Clock& clock) {
    // The limit itself is allowed: 65536 bytes pass, 65537 do not.
    if (payload.size() > largest_qr_payload) return fail_code("QR_PAYLOAD_TOO_LARGE");
    // The parsed value is dropped; this is only a gate, and the file gets the scanned bytes
    // unchanged.
    if (!parse_strict_json(payload)) return fail_code("QR_PAYLOAD_NOT_JSON");

    // A store that could not be opened is reported only here, after the payload has passed its
    // checks.
    const std::filesystem::path inbound = TRY(store).inbound_dir();
    TRY_VOID(tavrin::create_directories(inbound));
    // The random part gives each scan its own file, even when the same code is scanned twice.
    const std::filesystem::path path = inbound / ("scan-" + random_uuid_v4() + ".json");
    TRY_VOID(write_new_file(path, payload));

    // From here on the scanned file stays, whatever the outcome.
    const PresentedIntroduction presented = TRY(present_introduction(settings, path, clock));
    const SecureIntroduction& introduction = presented.authorized.introduction;
    status_line("REMOTE_INTRODUCTION_VERIFIED", "TRUE");
    status_line("REMOTE_SEAT_ID", introduction.from_seat_id);
    status_line("INTRODUCTION_ID", introduction.introduction_id);

    const DialogAnswer answer = dialog.ask("Tavrin",
                                           accept_question(introduction.from_seat_id, introduction.introduction_id));
    switch (answer.answer) {
        case Answer::Yes: return accept(settings, store, path, clock);
        case Answer::No: return decline(settings, path, clock);
        case Answer::Other: break;
    }
    // Neither accept nor decline has run here. The dialog's raw code is added to the error: a code
    // of 5 ends it in ":5".
    return fail_code("ACCEPT_DIALOG_RESULT_INVALID:" + std::to_string(answer.code));
}

Result<void> scan_intercom(const Settings& settings, const Result<LocalStore>& store, ScanDevices devices) {
    status_line("SCAN_INTERCOM", "START");
    status_line("CAMERA_QR_SCAN", "START");
    // The camera is already released when this returns, so it is not held open while the operator
    // decides.
    const std::string payload = TRY(scan_for_payload(devices.cameras, devices.clock));
    return take_scanned_payload(settings, store, payload, devices.dialog, devices.clock);
}

}  // namespace tavrin
