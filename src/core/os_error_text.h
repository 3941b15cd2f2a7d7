#pragma once
// The operating system's own words for an error number, as UTF-8 on one line, without the number.

#include <string>
#include <system_error>

namespace tavrin {

// On Windows a number of the system category is a Windows error, worded by FormatMessageW in the
// user's language (the C runtime's narrow wording is in the ANSI code page, not UTF-8). Elsewhere,
// and for the generic category, the error code's own message.
std::string os_error_text(const std::error_code& ec);

}  // namespace tavrin
