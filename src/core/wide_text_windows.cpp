/*
 * Converts between UTF-16 and UTF-8 in two passes over the same input: the first asks Windows for
 * the length, the second fills a string of exactly that size.
 */
#include "core/wide_text_windows.h"

#include <windows.h>

#include <climits>

namespace tavrin {

std::string utf8_from_wide(std::wstring_view wide) {
    // Windows takes the length as an int, so longer input yields an empty string, as does empty
    // input, which the call would reject.
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int in = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring wide_from_utf8(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int in = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, text.data(), length);
    return text;
}

}  // namespace tavrin
