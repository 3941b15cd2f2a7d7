// The Windows opener: cmd.exe's start command, so the file's associated viewer shows it. The path
// travels in an environment variable of the interpreter's own (see viewer_command_line.h).
#include "platform/viewer.h"
#include "platform/viewer_command_line.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "core/handle_windows.h"
#include "core/releaser.h"

namespace tavrin::platform {
namespace {

// A standard handle for the child: none (null) where this process has none to lend.
HANDLE lent(const Win32Handle& handle) { return handle.valid() ? handle.get() : nullptr; }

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
    if (length == 0 || length >= MAX_PATH) return fail(last_win32_error());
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

    const Win32Handle in(inheritable_copy(STD_INPUT_HANDLE));
    const Win32Handle out(inheritable_copy(STD_OUTPUT_HANDLE));
    const Win32Handle err(inheritable_copy(STD_ERROR_HANDLE));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = lent(in);
    startup.hStdOutput = lent(out);
    startup.hStdError = lent(err);

    PROCESS_INFORMATION process{};
    if (!CreateProcessW(interpreter.c_str(), writable.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &process))
        return fail(last_win32_error());
    const Win32Handle child(process.hProcess);
    const Win32Handle thread(process.hThread);

    if (WaitForSingleObject(child.get(), INFINITE) == WAIT_FAILED) return fail(last_win32_error());
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(child.get(), &exit_code)) return fail(last_win32_error());
    if (exit_code != 0) return fail_code("QR_DISPLAY_FAILED");
    return {};
}

}  // namespace tavrin::platform
