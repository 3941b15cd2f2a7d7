/*
 * Builds the strings for starting the viewer through cmd.exe: a quoted command line and an
 * environment block. The line names the path only through a variable, so it works only together
 * with a block that sets that variable.
 */
#include "platform/viewer_command_line.h"

#include <cwchar>

namespace tavrin::platform {
namespace {

void append_argument(std::wstring& line, const std::wstring& argument) {
    const bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
    if (quote) line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count literally unless a quote follows them.
        if (c == L'"') backslashes = backslashes * 2 + 1;
        // Two backslashes before a quote become 2 * 2 + 1 = 5: four read back as two, and the
        // fifth escapes the quote.
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(quote ? backslashes * 2 : backslashes, L'\\');
    if (quote) line += L'"';
}

// Names compare without regard to ASCII letter case, as Windows sorts its environment.
std::wstring name_key(std::wstring_view entry) {
    // A bare name has no = to find, so the whole of it becomes the key.
    std::wstring key(entry.substr(0, entry.find(L'=', 1)));  // "=C:=C:\" is named "=C:"
    for (wchar_t& c : key)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return key;
}

}  // namespace

std::wstring windows_command_line(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += L' ';
        append_argument(line, argument);
    }
    return line;
}

std::wstring viewer_command_line() {
    std::wstring line = windows_command_line({L"cmd.exe", L"/D", L"/V:OFF", L"/C", L"start", L""});
    line.append(L" \"%").append(viewer_path_variable).append(L"%\"");
    return line;
}

std::wstring environment_block_with(const wchar_t* block, std::wstring_view name, std::wstring_view value) {
    const std::wstring key = name_key(name);
    std::wstring result;
    bool placed = false;
    auto place = [&] {
        result.append(name).append(L"=").append(value).push_back(L'\0');
        placed = true;
    };
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring entry_key = name_key(entry);
        if (entry_key == key) continue;
        if (!placed && entry_key > key) place();
        result.append(entry).push_back(L'\0');
    }
    // Reached when no existing name sorts after the new one, and for a null or empty block.
    if (!placed) place();
    result.push_back(L'\0');
    return result;
}

}  // namespace tavrin::platform
