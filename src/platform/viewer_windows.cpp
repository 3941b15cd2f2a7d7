// The Windows opener: cmd.exe's start command, so the file's associated viewer shows it. The path
// travels in an environment variable of the interpreter's own (see windows_command_line.h).
#include "platform/viewer.h"
#include "platform/windows_command_line.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

#include "core/releaser.h"

namespace tavrin::platform {
namespace {

Error last_os_error() {
    return Error::os(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

struct OwnedHandle {
    HANDLE handle = nullptr;
    ~OwnedHandle() {
        if (handle != nullptr) CloseHandle(handle);
    }
};

// An inheritable copy of one of this process's standard handles (null when it has none).
HANDLE inheritable_copy(DWORD which) {
    HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// The interpreter from the system folder, never a cmd.exe that happens to lie in the program's
// folder or the current one.
Result<std::wstring> system_command_interpreter() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return fail(last_os_error());
    return std::wstring(folder, length) + L"\\cmd.exe";
}

// This process's environment with the path to show added.
std::wstring viewer_environment(const std::filesystem::path& path) {
    const Owned<wchar_t, FreeEnvironmentStringsW> own(GetEnvironmentStringsW());
    return environment_block_with(own.get(), viewer_path_variable, path.native());
}

}  // namespace

Result<void> open_with_system_viewer(const std::filesystem::path& path) {
    const std::wstring interpreter = TRY(system_command_interpreter());
    const std::wstring line = viewer_command_line();
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    std::wstring environment = viewer_environment(path);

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
    if (!CreateProcessW(interpreter.c_str(), writable.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &process))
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
