#pragma once
// The introduction record: one seat's short-lived wish to establish contact.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/error.h"
#include "core/strict_json.h"

namespace tavrin {

struct SecureIntroduction {
    std::string schema;
    std::string introduction_id;
    std::string from_seat_id;
    std::string purpose;
    std::uint64_t issued_at_unix = 0;
    std::uint64_t expires_at_unix = 0;
    std::string nonce;
};

enum class SecureIntroductionError {
    WrongSchema,
    WrongPurpose,
    EmptyIntroductionId,
    EmptySeatId,
    EmptyNonce,
    InvalidTimeWindow,
    Expired,
};

// The variant's name, e.g. "Expired".
std::string_view to_string(SecureIntroductionError error);

// Reads the record from a parsed JSON object: all seven members required, others ignored.
Result<SecureIntroduction> read_secure_introduction(const Json& object);

// Appends s as a JSON string in the compact form's escaping.
void append_compact_string(std::string& out, std::string_view s);
// Appends the record's compact form.
void append_compact(std::string& out, const SecureIntroduction& introduction);

// The seven rules, in order; the first failure wins.
[[nodiscard]] std::expected<void, SecureIntroductionError> validate_secure_introduction(
    const SecureIntroduction& introduction, std::uint64_t now);

// The clock's wall time in whole seconds since 1970-01-01 UTC; an error when the clock is set
// before 1970.
Result<std::uint64_t> unix_now(Clock& clock);

// 64 lower-case hex digits of the SHA-256 of the exact bytes of an introduction file.
std::string introduction_digest(std::string_view bytes);

// Non-empty, only ASCII letters, digits, '-' and '_', and not a Windows device name (CON, PRN,
// AUX, NUL, COM0-COM9, LPT0-LPT9, in any letter case), which no system may then store as a file.
bool is_filename_safe(std::string_view id);

}  // namespace tavrin
