// The accept question on Windows: a message box with Yes and No, owned by no window.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <memory>
#include <string>

#include "platform/system_devices.h"

namespace tavrin::platform {
namespace {

constexpr UINT question_style = MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND;
static_assert(question_style == 0x10024);

// Invalid UTF-8 becomes U+FFFD rather than failing: the question is still asked.
std::wstring to_utf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

class MessageBoxDialog final : public YesNoDialog {
public:
    // Line feeds stay line feeds: the box breaks lines at them. MessageBoxW gives 0 when it cannot
    // show the box at all (no desktop), which the caller reports as no answer.
    DialogAnswer ask(std::string_view caption, std::string_view text) override {
        const std::wstring wide_text = to_utf16(text);
        const std::wstring wide_caption = to_utf16(caption);
        const int code = MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(), question_style);
        if (code == IDYES) return {Answer::Yes, code};
        if (code == IDNO) return {Answer::No, code};
        return {Answer::Other, code};
    }
};

}  // namespace

std::unique_ptr<YesNoDialog> system_yes_no_dialog() { return std::make_unique<MessageBoxDialog>(); }

}  // namespace tavrin::platform
