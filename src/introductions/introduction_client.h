#pragma once
// This seat's own introduction: fetched from the introduction service, verified, and stored in the
// outbound store as the received JSON and as an SVG QR picture of the same bytes.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/error.h"
#include "core/settings.h"
#include "introductions/alm_introduction.h"
#include "introductions/https_poster.h"
#include "introductions/local_store.h"

namespace tavrin {

struct PersistedIntroduction {
    AlmAuthorizedIntroduction authorized;
    std::filesystem::path json_path;
    std::filesystem::path qr_path;
};

// Obtains this seat's introduction from the configured service through `poster`, verifies it at
// the clock's time and stores it in the store's outbound folder. The store, the seat id, the
// service's URL and, when the store holds one, a sound seat credential (seat_credential.h) are
// needed first: without them nothing goes on the network. The request presents the credential.
Result<PersistedIntroduction> request_secure_introduction(const Settings& settings, const Result<LocalStore>& store,
                                                          HttpsPoster& poster, Clock& clock);

// The request body identifying this seat: {"seat_id":"<seat id>"} in compact form.
std::string introduction_request_body(std::string_view seat_id);

// Writes the received text and its QR picture into the outbound folder. An identifier that is not
// safe as a file name is refused before the store is looked at.
Result<PersistedIntroduction> persist_verified_introduction(const Result<LocalStore>& store,
                                                            const AlmAuthorizedIntroduction& authorized,
                                                            std::string_view response_text);

// The "introduction" role's flow and status lines.
Result<void> run_introduction(const Settings& settings, const Result<LocalStore>& store, HttpsPoster& poster,
                              Clock& clock);

}  // namespace tavrin
