#include "core/error.h"

#include <charconv>
#include <iterator>
#include <cstring>

#include "core/os_error_text.h"
#include "core/output_contract.h"
#include "core/text.h"

namespace tavrin {
namespace {

// Decodes one UTF-8 sequence starting at text[i]; returns the code point and its length,
// or {-1, 1} for a byte that does not start a well-formed sequence: a sequence cut short, a longer
// form than the character needs, a surrogate, or beyond U+10FFFF.
std::pair<long, size_t> next_code_point(std::string_view text, size_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return {b, 1};
    size_t len = (b >= 0xF0 && b <= 0xF4) ? 4 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xC2 && b <= 0xDF) ? 2 : 0;
    if (len == 0 || i + len > text.size()) return {-1, 1};
    long cp = b & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return {-1, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    const bool shortest = len < 3 || cp >= (len == 3 ? 0x800 : 0x10000);
    if (!shortest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {-1, 1};
    return {cp, len};
}

bool is_control(long cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Characters that change how the text around them is shown without being seen themselves: the
// bidirectional controls (Unicode's Bidi_Control: ALM, LRM, RLM, the embeddings and overrides,
// the isolates) and the line and paragraph separators, which a dialog breaks lines at.
bool reorders_or_breaks(long cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

enum class Form { Debug, Controls, Line, Display };

// cp is never negative here: a stray byte comes as its unsigned value.
void append_hex_escape(std::string& out, long cp) {
    char digits[16];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), cp, 16);
    out += "\\u{";
    out.append(std::begin(digits), written.ptr);
    out += '}';
}

// A byte that is not part of any UTF-8 character, as \xNN.
void append_byte_escape(std::string& out, unsigned char byte) {
    out += "\\x";
    append_hex(out, byte, 2);
}

std::string escape(std::string_view text, Form form) {
    const bool quote_and_backslash = form == Form::Debug;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [cp, len] = next_code_point(text, i);
        if (cp < 0) {  // a stray byte: cannot end a line; kept as it is in a status value only
            if (form == Form::Controls)
                out += text[i];
            else if (form == Form::Line)
                append_byte_escape(out, static_cast<unsigned char>(text[i]));
            else
                append_hex_escape(out, static_cast<unsigned char>(text[i]));
        } else if (quote_and_backslash && cp == '\\') {
            out += "\\\\";
        } else if (quote_and_backslash && cp == '"') {
            out += "\\\"";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == 0) {
            out += "\\0";
        } else if (is_control(cp) || (form == Form::Display && reorders_or_breaks(cp))) {
            append_hex_escape(out, cp);
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

}  // namespace

std::string escape_debug(std::string_view text) { return escape(text, Form::Debug); }
std::string escape_controls(std::string_view text) { return escape(text, Form::Controls); }
std::string escape_for_line(std::string_view text) { return escape(text, Form::Line); }
std::string escape_for_display(std::string_view text) { return escape(text, Form::Display); }

Error Error::os(std::error_code ec) {
    return component(os_error_text(ec) + " (os error " + std::to_string(ec.value()) + ")");
}

Error Error::os(int errno_value) { return os(std::error_code(errno_value, std::generic_category())); }

std::string Error::diagnostic() const {
    if (kind_ == Kind::Code) return contract::code_diagnostic(escape_debug(text_));
    return escape_for_line(text_);
}

}  // namespace tavrin
