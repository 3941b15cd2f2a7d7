#pragma once
// UTF-16, Windows' own text form, to and from the program's UTF-8 (Windows builds only).

#include <string>
#include <string_view>

namespace tavrin {

// Ill-formed UTF-16 (a lone surrogate) becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);
// Ill-formed UTF-8 becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);

}  // namespace tavrin
