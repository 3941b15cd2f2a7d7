/*
 * Runs the three operations on an introduction file and reports each result as status lines. The
 * settings, path and clock go straight to the operation named on the first line of each function,
 * and TRY returns its error at once, so a failed operation prints nothing here. The values printed
 * come from the returned structure, and the functions share no state.
 */
#include "introductions/inbound_roles.h"

#include "core/path_text.h"
#include "core/status_line.h"
#include "introductions/inbound_introduction.h"

namespace tavrin {

Result<void> run_present(const Settings& settings, const std::filesystem::path& path, Clock& clock) {
    PresentedIntroduction presented = TRY(present_introduction(settings, path, clock));
    const AlmAuthorizedIntroduction& envelope = presented.authorized;
    // Printed after the TRY, so a file that present_introduction refuses leaves no role line
    // behind.
    status_line("ROLE", "present");
    status_line("REMOTE_INTRODUCTION_VERIFIED", "TRUE");
    status_line("INTRODUCTION_ID", envelope.introduction.introduction_id);
    status_line("REMOTE_SEAT_ID", envelope.introduction.from_seat_id);
    status_line("REMOTE_SEAT_ENTITLEMENT_ID", envelope.seat_entitlement_id);
    status_line("INTRODUCTION_EXPIRES_AT_UNIX", envelope.introduction.expires_at_unix);
    status_line("INTRODUCTION_SHA256", presented.introduction_sha256);
    status_line("CONTACT_RELATIONSHIP_ESTABLISHED", "FALSE");
    return {};
}

Result<void> run_accept(const Settings& settings, const Result<LocalStore>& store, const std::filesystem::path& path,
                        Clock& clock) {
    // The store is handed on as the Result of its opening, not unwrapped here, so this function
    // adds no store error of its own.
    AcceptedIntroduction accepted = TRY(accept_introduction(settings, store, path, clock));
    const ContactRelationship& relationship = accepted.relationship;
    status_line("RELATIONSHIP_ID", relationship.relationship_id);
    status_line("LOCAL_SEAT_ID", relationship.local_seat_id);
    status_line("REMOTE_SEAT_ID", relationship.remote_seat_id);
    status_line("SOURCE_INTRODUCTION_ID", relationship.source_introduction_id);
    status_line("RELATIONSHIP_PATH", path_text(accepted.path));
    status_line("CONTACT_RELATIONSHIP_ESTABLISHED", "TRUE");
    return {};
}

Result<void> run_decline(const Settings& settings, const std::filesystem::path& path, Clock& clock) {
    PresentedIntroduction declined = TRY(decline_introduction(settings, path, clock));
    const SecureIntroduction& introduction = declined.authorized.introduction;
    status_line("INTRODUCTION_ID", introduction.introduction_id);
    status_line("REMOTE_SEAT_ID", introduction.from_seat_id);
    // Fixed texts: they hold because this point is reached after decline_introduction has
    // succeeded.
    status_line("REMOTE_INTRODUCTION_VERIFIED", "TRUE");
    status_line("CONTACT_RELATIONSHIP_ESTABLISHED", "FALSE");
    status_line("INTRODUCTION_DECLINED", "TRUE");
    return {};
}

}  // namespace tavrin
