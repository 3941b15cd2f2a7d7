// The Windows opener: cmd.exe /C start "" <path>, so the file's associated viewer shows it.
#include "platform/viewer.h"
#include "platform/windows_command_line.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

namespace tavrin::platform {
namespace {

Error last_os_error() {
    return Error::os(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

// An inheritable copy of one of this process's standard handles (null when it has none).
HANDLE inheritable_copy(DWORD which) {
    HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

struct OwnedHandle {
    HANDLE handle = nullptr;
    ~OwnedHandle() {
        if (handle != nullptr) CloseHandle(handle);
    }
};

}  // namespace

Result<void> open_with_system_viewer(const std::filesystem::path& path) {
    const std::wstring line = viewer_command_line(path.wstring());
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');

    OwnedHandle in{inheritable_copy(STD_INPUT_HANDLE)};
    OwnedHandle out{inheritable_copy(STD_OUTPUT_HANDLE)};
    OwnedHandle err{inheritable_copy(STD_ERROR_HANDLE)};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.handle;
    startup.hStdOutput = out.handle;
    startup.hStdError = err.handle;

    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return fail(last_os_error());
    OwnedHandle child{process.hProcess};
    OwnedHandle thread{process.hThread};

    if (WaitForSingleObject(child.handle, INFINITE) == WAIT_FAILED) return fail(last_os_error());
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(child.handle, &exit_code)) return fail(last_os_error());
    if (exit_code != 0) return fail_code("QR_DISPLAY_FAILED");
    return {};
}

}  // namespace tavrin::platform
