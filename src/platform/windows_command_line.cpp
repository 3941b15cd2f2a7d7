/*
 * Joins arguments into one command line and builds the line with which cmd.exe opens a file. Both
 * go through append_argument, and each passes the set of characters that calls for quotes.
 */
#include "platform/windows_command_line.h"

namespace tavrin::platform {
namespace {

void append_argument(std::wstring& line, const std::wstring& argument, const wchar_t* quote_if_any) {
    const bool quote = argument.empty() || argument.find_first_of(quote_if_any) != std::wstring::npos;
    if (quote) line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count literally unless a quote follows them.
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // With quotes, a trailing run doubles so that the closing quote is not escaped: one backslash
    // becomes two.
    line.append(quote ? backslashes * 2 : backslashes, L'\\');
    if (quote) line += L'"';
}

}  // namespace

std::wstring windows_command_line(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += L' ';
        append_argument(line, argument, L" \t");
    }
    return line;
}

std::wstring viewer_command_line(const std::wstring& path) {
    // The empty argument comes out as a quoted empty title; without it, start would take a quoted
    // path for the window title.
    std::wstring line = windows_command_line({L"cmd.exe", L"/C", L"start", L""});
    line += L' ';
    append_argument(line, path, L" \t&|<>^()");
    return line;
}

}  // namespace tavrin::platform
