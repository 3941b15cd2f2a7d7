// Runs a program in a console of its own and reads back what the console shows: the characters
// of its screen buffer, as a person at that console would see them.
//   tavrin_console_screen RESULT_FILE PROGRAM [ARGUMENT...]
// Gives up any console it was started with, makes a new one 400 columns wide (no status line
// wraps) with output and input code page 850 (a Western European system's OEM page, not UTF-8),
// and starts PROGRAM with the console as standard input, output and error. Then writes RESULT_FILE
// as UTF-8: "exit N", "code pages OUTPUT INPUT" as the console has them after the run, and each row
// of the screen without its trailing blanks, down to the last row that holds anything; every line
// ends in a line feed. Exit status 0 once the file is written, 2 on wrong use, 3 when a step failed.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/wide_text_windows.h"

namespace {

constexpr UINT not_utf8_code_page = 850;
constexpr SHORT screen_width = 400;
constexpr SHORT screen_height = 100;

// A command-line argument quoted as CommandLineToArgvW and the C runtime read it back.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Names the step that failed, with its Windows error, on the standard error the helper was started with.
HANDLE first_error = INVALID_HANDLE_VALUE;
int failed(const char* step) {
    const std::string line = std::string(step) + " failed: error " + std::to_string(GetLastError()) + "\n";
    DWORD written = 0;
    WriteFile(first_error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    first_error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole()) return failed("AllocConsole");
    // AllocConsole makes the console the process's standard handles; inherited by the program.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return failed("opening the console");
    if (!SetConsoleScreenBufferSize(output, COORD{screen_width, screen_height}))
        return failed("SetConsoleScreenBufferSize");
    if (!SetConsoleOutputCP(not_utf8_code_page) || !SetConsoleCP(not_utf8_code_page))
        return failed("SetConsoleOutputCP");

    std::wstring command_line = quoted(argv[2]);
    for (int i = 3; i < argc; ++i) command_line += L" " + quoted(argv[i]);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = output;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process))
        return failed("CreateProcessW");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);

    std::string result = "exit " + std::to_string(exit_code) + "\n";
    result += "code pages " + std::to_string(GetConsoleOutputCP()) + " " + std::to_string(GetConsoleCP()) + "\n";
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(output, &screen)) return failed("GetConsoleScreenBufferInfo");
    std::vector<std::wstring> rows;
    for (SHORT y = 0; y < screen.dwSize.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(screen.dwSize.X), L' ');
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(output, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read))
            return failed("ReadConsoleOutputCharacterW");
        row.resize(read);
        row.erase(row.find_last_not_of(L' ') + 1);
        rows.push_back(row);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    for (const auto& row : rows) result += tavrin::utf8_from_wide(row) + "\n";

    std::FILE* file = _wfopen(argv[1], L"wb");
    if (file == nullptr) return failed("opening the result file");
    const bool written = std::fwrite(result.data(), 1, result.size(), file) == result.size();
    return std::fclose(file) == 0 && written ? 0 : 3;
}
