#include "front_end/process_start.h"

#include <windows.h>

#include "core/handle_windows.h"

namespace tavrin {

namespace {

// The search is also restricted before any other start-up code of the program runs. GCC's stack
// protector sets its guard up at load time with CryptAcquireContext, which loads rsaenh.dll by its
// full path; the DLLs rsaenh.dll imports would otherwise be looked for in the program's folder
// first (under wine 8.0 they are bcrypt and CRYPT32). A failure here cannot be reported yet; main
// makes the same call again and run_program reports it.
[[gnu::constructor(101)]] void restrict_before_start_up() { (void)restrict_library_search(); }

}  // namespace

// Covers every later LoadLibrary: the Media Foundation DLLs the camera loads, and bcrypt, CRYPT32
// and IPHLPAPI, which the program delay-loads (cmake/windows_delay_load.cmake).
Result<void> restrict_library_search() {
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return fail(last_win32_error());
    return {};
}

}  // namespace tavrin
