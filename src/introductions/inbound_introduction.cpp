/*
 * Turns a received introduction file into a verified envelope and, on acceptance, into a stored
 * contact. present_introduction does the reading and checking; the accept and decline paths both
 * go through it, so neither can act on a file that fails. Accepting then opens the store, derives
 * the relationship id from both seats and the introduction, and writes the relationship as a JSON
 * file named after that id.
 */
#include "introductions/inbound_introduction.h"

#include "core/text.h"
#include "introductions/local_files.h"
#include "introductions/local_store.h"

namespace tavrin {

Result<PresentedIntroduction> present_introduction(const Settings& settings, const std::filesystem::path& path,
                                                   Clock& clock) {
    std::string bytes = TRY(read_whole_file(path, introduction_file_limit));
    AlmAuthorizedIntroduction envelope = TRY(read_alm_introduction(bytes));
    std::uint64_t now = TRY(unix_now(clock));
    PublicKey key = TRY(introduction_public_key(settings.introduction_public_key_b64));
    // The inner reason follows the colon, as in
    // REMOTE_INTRODUCTION_VERIFY_FAILED:InvalidSignature.
    if (auto verified = verify_alm_introduction(envelope, now, key); !verified)
        return fail_code("REMOTE_INTRODUCTION_VERIFY_FAILED:" + to_string(verified.error()));
    // The digest is taken over the file's exact bytes, so a reformatted copy of the same envelope
    // gets a different one.
    return PresentedIntroduction{std::move(envelope), path, introduction_digest(bytes)};
}

Result<PresentedIntroduction> decline_introduction(const Settings& settings, const std::filesystem::path& path,
                                                   Clock& clock) {
    // Declining makes the same checks as presenting and writes nothing.
    return present_introduction(settings, path, clock);
}

Result<AcceptedIntroduction> accept_introduction(const Settings& settings, const Result<LocalStore>& store,
                                                 const std::filesystem::path& path, Clock& clock) {
    PresentedIntroduction presented = TRY(present_introduction(settings, path, clock));
    const SecureIntroduction& introduction = presented.authorized.introduction;

    // An unavailable store is reported only here, so a file that does not verify gives its own
    // error first.
    const LocalStore opened = TRY(store);
    std::string local = TRY(opened.seat_id());
    if (introduction.from_seat_id == local) return fail_code("SELF_CONTACT_NOT_PERMITTED");

    ContactRelationship relationship;
    // Must run before local is moved into the relationship below, which leaves it without a
    // dependable value.
    relationship.relationship_id = relationship_id(local, introduction.from_seat_id, introduction.introduction_id);
    // The clock is read again, so this time can differ from the one the envelope was checked at.
    relationship.accepted_at_unix = TRY(unix_now(clock));
    relationship.local_seat_id = std::move(local);
    relationship.remote_seat_id = introduction.from_seat_id;
    relationship.remote_seat_entitlement_id = presented.authorized.seat_entitlement_id;
    relationship.source_introduction_id = introduction.introduction_id;
    relationship.source_introduction_sha256 = presented.introduction_sha256;

    // The id becomes a file name, so it is checked before any folder is created.
    if (!is_filename_safe(relationship.relationship_id)) return fail_code("RELATIONSHIP_ID_NOT_FILENAME_SAFE");
    const std::filesystem::path contacts = opened.contacts_dir();
    TRY_VOID(tavrin::create_directories(contacts));
    // The same seats and introduction give the same id, and so the same path, on a repeated
    // acceptance.
    std::filesystem::path file = contacts / (relationship.relationship_id + ".json");
    TRY_VOID(write_new_file(file, relationship_file_text(relationship)));
    return AcceptedIntroduction{std::move(relationship), std::move(file)};
}

std::string relationship_id(std::string_view local_seat_id, std::string_view remote_seat_id,
                            std::string_view introduction_id) {
    std::string material;
    material.append(local_seat_id).append("\n").append(remote_seat_id).append("\n").append(introduction_id);
    // The line feeds keep the parts apart: without them "ab" and "c" would hash like "a" and "bc".
    // The order matters too, so swapping local and remote gives another id. The result has 40
    // characters: 8 of prefix and 32 hex digits.
    return "contact-" + sha256_hex(material).substr(0, 32);
}

std::string relationship_file_text(const ContactRelationship& r) {
    std::string out = "{\n";
    // Ends each member with a comma, which is valid JSON only because accepted_at_unix is written
    // after the last call.
    auto member = [&out](const char* name, std::string_view value) {
        out += "  ";
        append_compact_string(out, name);
        out += ": ";
        append_compact_string(out, value);
        out += ",\n";
    };
    member("schema", r.schema);
    member("relationship_id", r.relationship_id);
    member("local_seat_id", r.local_seat_id);
    member("remote_seat_id", r.remote_seat_id);
    member("remote_seat_entitlement_id", r.remote_seat_entitlement_id);
    member("source_introduction_id", r.source_introduction_id);
    member("source_introduction_sha256", r.source_introduction_sha256);
    out += "  ";
    append_compact_string(out, "accepted_at_unix");
    // Written by hand because the time is an unquoted number, and as the last member it takes no
    // comma.
    out += ": " + std::to_string(r.accepted_at_unix) + "\n}\n";
    return out;
}

}  // namespace tavrin
