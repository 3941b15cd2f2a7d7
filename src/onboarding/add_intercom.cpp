/*
 * Obtains this seat's stored introduction, reports its id, seat and expiry as status lines, then
 * opens its QR picture. A failed request or viewer returns early, so START without the closing
 * PASS marks a failed run.
 */
#include "core/status_line.h"
#include "introductions/introduction_client.h"
#include "onboarding/add_intercom.h"

namespace tavrin {

Result<void> add_intercom(const Settings& settings, const Result<LocalStore>& store, HttpsPoster& poster, Clock& clock,
                          FileViewer& viewer) {
    status_line("ADD_INTERCOM", "START");
    const PersistedIntroduction persisted = TRY(request_secure_introduction(settings, store, poster, clock));
    const SecureIntroduction& introduction = persisted.authorized.introduction;
    status_line("INTRODUCTION_ID", introduction.introduction_id);
    status_line("FROM_SEAT_ID", introduction.from_seat_id);
    status_line("INTRODUCTION_EXPIRES_AT_UNIX", introduction.expires_at_unix);
    TRY_VOID(viewer.open(persisted.qr_path));
    // Printed once the opener has succeeded, which does not prove that anyone saw the picture.
    status_line("TAVRIN_QR_DISPLAYED", "PASS");
    status_line("ADD_INTERCOM", "PASS");
    return {};
}

}  // namespace tavrin
