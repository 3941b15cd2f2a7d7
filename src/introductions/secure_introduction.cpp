/*
 * Turns an introduction record from parsed JSON into a struct, checks it against a given time, and
 * writes it back as JSON text with a fixed member order. Reading looks only at the members'
 * presence and JSON types; what the values mean is checked separately, so a record that was read
 * successfully still has to pass validate_secure_introduction. The time for that check is a plain
 * number of seconds, which unix_now can supply from a Clock. The digest and the filename check
 * work on bare strings, and nothing here keeps state between calls.
 */
#include "introductions/secure_introduction.h"

#include <chrono>
#include <type_traits>

#include "core/text.h"

namespace tavrin {

std::string_view to_string(SecureIntroductionError error) {
    switch (error) {
        case SecureIntroductionError::WrongSchema: return "WrongSchema";
        case SecureIntroductionError::WrongPurpose: return "WrongPurpose";
        case SecureIntroductionError::EmptyIntroductionId: return "EmptyIntroductionId";
        case SecureIntroductionError::EmptySeatId: return "EmptySeatId";
        case SecureIntroductionError::EmptyNonce: return "EmptyNonce";
        case SecureIntroductionError::InvalidTimeWindow: return "InvalidTimeWindow";
        case SecureIntroductionError::Expired: return "Expired";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; leaving out a
    // default case lets compilers warn about an unhandled one.
    return "Unknown";
}

Result<SecureIntroduction> read_secure_introduction(const Json& object) {
    TRY_VOID(require_object(object, "an introduction"));
    SecureIntroduction introduction;
    introduction.schema = TRY(require_string(object, "schema"));
    introduction.introduction_id = TRY(require_string(object, "introduction_id"));
    introduction.from_seat_id = TRY(require_string(object, "from_seat_id"));
    introduction.purpose = TRY(require_string(object, "purpose"));
    introduction.issued_at_unix = TRY(require_u64(object, "issued_at_unix"));
    introduction.expires_at_unix = TRY(require_u64(object, "expires_at_unix"));
    introduction.nonce = TRY(require_string(object, "nonce"));
    return introduction;
}

void append_compact_string(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u";
                    append_hex(out, static_cast<unsigned char>(c), 4);
                } else {
                    out += c;  // everything else, UTF-8 bytes included, goes out as it is
                }
        }
    }
    out += '"';
}

namespace {

// "name":value for each pair, separated by commas; strings quoted and escaped, numbers as digits.
template <class Value, class... Rest>
void append_members(std::string& out, const char* name, const Value& value, const Rest&... rest) {
    append_compact_string(out, name);
    out += ':';
    // The branch is chosen at compile time because neither branch compiles for the other's type.
    // Only exactly std::uint64_t counts as a number.
    if constexpr (std::is_same_v<Value, std::uint64_t>)
        out += std::to_string(value);
    else
        append_compact_string(out, value);
    // Each call uses up one name and value, and the comma is written only if another pair follows,
    // so seven pairs get six commas.
    if constexpr (sizeof...(rest) > 0) {
        out += ',';
        append_members(out, rest...);
    }
}

}  // namespace

void append_compact(std::string& out, const SecureIntroduction& introduction) {
    const SecureIntroduction& i = introduction;
    out += '{';
    // This order is part of the output: swapping two members gives other bytes, and so another
    // introduction_digest, for the same record.
    append_members(out, "schema", i.schema, "introduction_id", i.introduction_id, "from_seat_id", i.from_seat_id,
                   "purpose", i.purpose, "issued_at_unix", i.issued_at_unix, "expires_at_unix", i.expires_at_unix,
                   "nonce", i.nonce);
    out += '}';
}

std::expected<void, SecureIntroductionError> validate_secure_introduction(const SecureIntroduction& introduction,
                                                                          std::uint64_t now) {
    using E = SecureIntroductionError;
    if (introduction.schema != "tavrin-introduction-v1") return std::unexpected(E::WrongSchema);
    if (introduction.purpose != "establish-contact") return std::unexpected(E::WrongPurpose);
    if (is_blank(introduction.introduction_id)) return std::unexpected(E::EmptyIntroductionId);
    if (is_blank(introduction.from_seat_id)) return std::unexpected(E::EmptySeatId);
    if (is_blank(introduction.nonce)) return std::unexpected(E::EmptyNonce);
    // Equal times are refused too, since such a window would contain no valid second.
    if (introduction.expires_at_unix <= introduction.issued_at_unix) return std::unexpected(E::InvalidTimeWindow);
    // The expiry second itself is already too late: with expires_at_unix 1000, a now of 999 passes
    // and 1000 is Expired.
    if (now >= introduction.expires_at_unix) return std::unexpected(E::Expired);
    return {};
}

Result<std::uint64_t> unix_now(Clock& clock) {
    auto since_epoch = clock.wall_now().time_since_epoch();
    // Tested in the clock's own ticks, before rounding: half a second before 1970 would truncate
    // to 0 and look valid, and a larger negative value would wrap to a huge unsigned one.
    if (since_epoch.count() < 0)
        return fail(Error::component("system clock error: the time is before 1970-01-01 00:00:00 UTC"));
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

std::string introduction_digest(std::string_view bytes) { return sha256_hex(bytes); }

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 in any letter case: Windows opens the device, not a file,
// whatever extension follows.
bool is_windows_device_name(std::string_view id) {
    std::string upper;
    for (char c : id) upper += ascii_upper(c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // The length test comes first so that upper[3] exists, and it lets longer names such as
    // "COM10" through.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

}  // namespace

bool is_filename_safe(std::string_view id) {
    if (id.empty() || is_windows_device_name(id)) return false;
    for (char c : id) {
        // Dots, slashes and backslashes all fail here, so an accepted id cannot carry an extension
        // or lead into another folder.
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!safe) return false;
    }
    return true;
}

}  // namespace tavrin
