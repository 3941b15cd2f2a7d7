#pragma once
// Small text helpers shared by every subsystem.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// Removes characters with the Unicode White_Space property from both ends (UTF-8 text).
std::string_view trim_unicode_whitespace(std::string_view text);

// True when the text is empty after trim_unicode_whitespace.
bool is_blank(std::string_view text);

// Lower-cases a role word. ASCII letters are folded; other characters are kept. For matching the
// eight role words this equals full Unicode lower-casing: no non-ASCII character lower-cases to
// an ASCII letter that occurs in a role word.
std::string lower_role_word(std::string_view word);

// 64 lower-case hexadecimal digits of the SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

enum class HexCase { Lower, Upper };

// Appends the low `digits` hexadecimal digits of `value`, leading zeros included.
void append_hex(std::string& out, std::uint64_t value, int digits, HexCase letters = HexCase::Lower);

}  // namespace tavrin
