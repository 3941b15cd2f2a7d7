/*
 * Works on UTF-8 as raw bytes: trimming decodes just enough at either end to test one character at
 * a time against a single table of code points, and the back end reuses the front's decoder. The
 * digest is spelled out by the same digit writer that callers can use directly.
 */
#include "core/text.h"

#include <openssl/evp.h>

#include <array>

namespace tavrin {
namespace {

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// Length of the white-space character at the front of text, or 0.
size_t leading_space(std::string_view t) {
    if (t.empty()) return 0;
    auto b0 = static_cast<unsigned char>(t[0]);
    if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
    if (b0 == 0xC2 && t.size() >= 2) return is_white_space(static_cast<unsigned char>(t[1])) ? 2 : 0;
    if ((b0 == 0xE1 || b0 == 0xE2 || b0 == 0xE3) && t.size() >= 3) {
        // Joins 4, 6 and 6 payload bits of a three-byte character: E2 80 83 gives 0x2000 | 0 | 3 =
        // U+2003, a space of length 3.
        char32_t cp = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(t[1]) & 0x3F) << 6) |
                      (static_cast<unsigned char>(t[2]) & 0x3F);
        return is_white_space(cp) ? 3 : 0;
    }
    return 0;
}

// Length of the white-space character at the back of text, or 0.
size_t trailing_space(std::string_view t) {
    for (size_t len = 1; len <= 3 && len <= t.size(); ++len) {
        auto tail = t.substr(t.size() - len);
        // The match must cover the whole tail. For text ending in C2 A0, the lone A0 gives 0 at
        // length 1, then both bytes give 2 at length 2.
        if (leading_space(tail) == len) return len;
    }
    return 0;
}

}  // namespace

// The result points into the caller's bytes, so it is valid only as long as they are.
std::string_view trim_unicode_whitespace(std::string_view text) {
    while (size_t n = leading_space(text)) text.remove_prefix(n);
    while (size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

bool is_blank(std::string_view text) { return trim_unicode_whitespace(text).empty(); }

std::string lower_role_word(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned char b : digest) append_hex(out, b, 2);
    return out;
}

std::optional<std::string_view> unicode_form_other_than_utf8(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return "UTF-8 with byte-order mark";
    if (bytes.size() < 2) return std::nullopt;
    if (bytes.starts_with("\xFF\xFE")) return "UTF-16LE";
    if (bytes.starts_with("\xFE\xFF")) return "UTF-16BE";
    // An ASCII character in UTF-16: its code and a NUL, in the order of the form.
    const auto first = static_cast<unsigned char>(bytes[0]), second = static_cast<unsigned char>(bytes[1]);
    // An opening brace is 7B 00 here and 00 7B in the next test; two NULs match neither.
    if (first != 0 && first < 0x80 && second == 0) return "UTF-16LE";
    if (first == 0 && second != 0 && second < 0x80) return "UTF-16BE";
    return std::nullopt;
}

void append_hex(std::string& out, std::uint64_t value, int digits, HexCase letters) {
    const std::string_view symbols = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Highest digit first: 0x0A with two digits shifts by 4, then 0, giving "0a". At most 16
    // digits may be asked for, since shifting by 64 is undefined.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += symbols[(value >> shift) & 0xFU];
}

}  // namespace tavrin
