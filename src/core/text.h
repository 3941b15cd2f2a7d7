#pragma once
// Small text helpers shared by every subsystem.

#include <cstdint>
#include <optional>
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

// The name of the encoding a text file was saved in when it is a Unicode form other than plain
// UTF-8, as Windows tools write them: "UTF-16LE" or "UTF-16BE" (by its byte-order mark, or without
// one by the NUL bytes of its first character when that is ASCII, as a JSON file's is), or
// "UTF-8 with byte-order mark". Nothing for any other bytes, UTF-8 without a mark among them.
std::optional<std::string_view> unicode_form_other_than_utf8(std::string_view bytes);

enum class HexCase { Lower, Upper };

// Appends the low `digits` hexadecimal digits of `value`, leading zeros included.
void append_hex(std::string& out, std::uint64_t value, int digits, HexCase letters = HexCase::Lower);

}  // namespace tavrin
