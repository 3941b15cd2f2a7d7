// Reads what a message box shows: waits (up to a minute) for a box with the caption given as its
// first argument, then writes the box's text to standard output as UTF-8, exactly, without a line
// end. Exit status 1 when no such box appeared.
//   tavrin_box_text CAPTION

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

#include "core/wide_text_windows.h"

namespace {

// The control that holds a message box's text, on Windows and in wine.
constexpr int message_box_text_id = 0xFFFF;
constexpr wchar_t dialog_class[] = L"#32770";

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    for (int tries = 0; tries < 600; ++tries) {
        if (HWND box = FindWindowW(dialog_class, argv[1])) {
            HWND text = GetDlgItem(box, message_box_text_id);
            if (text == nullptr) return 3;
            std::wstring shown(static_cast<std::size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
            shown.resize(static_cast<std::size_t>(GetWindowTextW(text, shown.data(), static_cast<int>(shown.size()))));
            const std::string bytes = tavrin::utf8_from_wide(shown);
            _setmode(_fileno(stdout), _O_BINARY);
            return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0 ? 0 : 3;
        }
        Sleep(100);
    }
    return 1;
}
