/*
 * Fetches this seat's introduction, checks it and keeps it on disk. run_introduction calls
 * request_secure_introduction, which posts the seat id through post_as_seat, parses and verifies
 * the answer, and passes it to persist_verified_introduction for the two files. Each step returns
 * its error at once, so nothing is written before verification and no status line appears before
 * both files exist. The response body travels beside the parsed form, so the stored text is the
 * one received, not a new serialization.
 */
#include "introductions/introduction_client.h"

#include "core/path_text.h"
#include "core/status_line.h"
#include "core/text.h"
#include "introductions/local_files.h"
#include "introductions/local_store.h"
#include "introductions/qr_svg.h"
#include "introductions/seat_credential.h"

namespace tavrin {
namespace {

constexpr std::string_view kCreatePath = "/v1/introduction/create";

bool is_success_status(long status) { return status >= 200 && status <= 299; }

// The exchange, with this seat's credential when the store holds one. The credential is read and
// checked before anything goes on the network, and its key is wiped as soon as the exchange ends.
Result<HttpsResponse> post_as_seat(HttpsPoster& poster, const std::string& url, std::string_view body,
                                   const LocalStore& store) {
    const std::optional<SeatCredential> credential = TRY(read_seat_credential(store));
    // for_exchange hands out a view of the key, so `credential` must outlive the call; as a local
    // it is destroyed after post_json has returned.
    return poster.post_json(url, body, credential ? std::optional(credential->for_exchange()) : std::nullopt);
}

}  // namespace

// append_compact_string supplies the quotes, so just the punctuation is added here: the id a1
// gives {"seat_id":"a1"}.
std::string introduction_request_body(std::string_view seat_id) {
    std::string body = "{";
    append_compact_string(body, "seat_id");
    body += ':';
    append_compact_string(body, seat_id);
    body += '}';
    return body;
}

Result<PersistedIntroduction> request_secure_introduction(const Settings& settings, const Result<LocalStore>& store,
                                                          HttpsPoster& poster, Clock& clock) {
    // Both of these fail before anything goes on the network.
    const LocalStore opened = TRY(store);
    const std::string seat_id = TRY(opened.seat_id());
    const std::string& base_url = settings.introduction_service_url;
    if (base_url.empty()) return fail_code("INTRODUCTION_SERVICE_URL_NOT_CONFIGURED");

    // The URL parts are joined as they stand; kCreatePath brings the slash, so the configured URL
    // should end without one.
    const HttpsResponse response = TRY(
        post_as_seat(poster, base_url + std::string(kCreatePath), introduction_request_body(seat_id), opened));
    // A redirect such as 302 counts as a failure too. Status 403 with the body "denied" and a line
    // break gives INTRODUCTION_HTTP_ERROR:403:denied.
    if (!is_success_status(response.status))
        return fail_code("INTRODUCTION_HTTP_ERROR:" + std::to_string(response.status) + ":" +
                         std::string(trim_unicode_whitespace(response.body)));

    AlmAuthorizedIntroduction authorized = TRY(read_alm_introduction(response.body));
    const PublicKey key = TRY(introduction_public_key(settings.introduction_public_key_b64));
    // Read after the exchange, so verification uses the time at which the answer is in hand, not
    // the time the request began.
    const std::uint64_t now = TRY(unix_now(clock));
    if (auto verified = verify_alm_authorized_introduction(authorized, seat_id, now, key); !verified)
        return fail_code("INTRODUCTION_VERIFY_FAILED:" + to_string(verified.error()));
    return persist_verified_introduction(store, authorized, response.body);
}

Result<PersistedIntroduction> persist_verified_introduction(const Result<LocalStore>& store,
                                                            const AlmAuthorizedIntroduction& authorized,
                                                            std::string_view response_text) {
    const std::string& id = authorized.introduction.introduction_id;
    // The id becomes a file name below; one holding a path separator could otherwise lead out of
    // the outbound folder.
    if (!is_filename_safe(id)) return fail_code("INTRODUCTION_ID_NOT_FILENAME_SAFE");
    const std::filesystem::path dir = TRY(store).outbound_dir();
    // Qualified because the path argument also brings std::filesystem::create_directories into the
    // lookup, which would make a plain call ambiguous.
    TRY_VOID(tavrin::create_directories(dir));

    PersistedIntroduction persisted{authorized, dir / (id + ".json"), dir / (id + ".svg")};
    // An existing file of this name is an error, so a second introduction with the same id stops
    // here, before its picture is made.
    TRY_VOID(write_new_file(persisted.json_path, response_text));
    // The JSON file stays even when the text is too long for a QR code.
    auto symbol = encode_qr(response_text);
    if (!symbol) return fail_code("INTRODUCTION_QR_PAYLOAD_TOO_LARGE");
    TRY_VOID(write_new_file(persisted.qr_path, qr_svg(*symbol)));
    return persisted;
}

Result<void> run_introduction(const Settings& settings, const Result<LocalStore>& store, HttpsPoster& poster,
                              Clock& clock) {
    const PersistedIntroduction persisted = TRY(request_secure_introduction(settings, store, poster, clock));
    const SecureIntroduction& introduction = persisted.authorized.introduction;
    status_line("INTRODUCTION_ID", introduction.introduction_id);
    status_line("FROM_SEAT_ID", introduction.from_seat_id);
    status_line("SEAT_ENTITLEMENT_ID", persisted.authorized.seat_entitlement_id);
    status_line("INTRODUCTION_EXPIRES_AT_UNIX", introduction.expires_at_unix);
    status_line("ALM_ISSUER_ID", persisted.authorized.alm_issuer_id);
    status_line("INTRODUCTION_JSON_PATH", path_text(persisted.json_path));
    status_line("INTRODUCTION_QR_PATH", path_text(persisted.qr_path));
    // Fixed texts, true at this point because the structure is returned after both writes have
    // succeeded.
    status_line("SIGNED_INTRODUCTION_PERSISTED", "PASS");
    status_line("TAVRIN_QR_GENERATED", "PASS");
    status_line("ALM_NETWORK_INTRODUCTION_CLIENT", "PASS");
    return {};
}

}  // namespace tavrin
