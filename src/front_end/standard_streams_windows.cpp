// Windows has no SIGPIPE, and the program reaches files only through Win32 handles, which never
// take over the C runtime's descriptors 0, 1 and 2. What needs doing is the C runtime's text mode:
// it would turn every line feed written into CR LF and drop the CR of CR LF lines read, while
// status lines end in a line feed alone and are read by scripts byte for byte.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/status_line.h"
#include "front_end/standard_streams.h"

namespace tavrin {
namespace {

UINT console_output_code_page = 0;
UINT console_input_code_page = 0;

void restore_console_code_pages() {
    if (console_output_code_page != 0) SetConsoleOutputCP(console_output_code_page);
    if (console_input_code_page != 0) SetConsoleCP(console_input_code_page);
}

// Ctrl+C, Ctrl+Break, the console window closed, logoff, shutdown: the console's code pages come
// back, then the next handler (in the end the system's) ends the process as it would have.
BOOL WINAPI on_console_event(DWORD) {
    restore_console_code_pages();
    return FALSE;
}

// The program's texts are UTF-8 (paths under a user's folder need not fit the ANSI code page). A
// console shows and reads them as such while the program runs; its own code pages come back at exit.
void use_utf8_console() {
    static bool done = false;
    if (done) return;
    done = true;
    console_output_code_page = GetConsoleOutputCP();
    console_input_code_page = GetConsoleCP();
    if (console_output_code_page == 0 && console_input_code_page == 0) return;  // no console
    // Every way out puts them back: a return from main or exit (atexit), the end on lost standard
    // output (which skips atexit), and the console's own events.
    // atexit fails only when its table is full, at start-up never; the other two ways remain.
    (void)std::atexit(restore_console_code_pages);
    set_lost_output_cleanup(restore_console_code_pages);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

}  // namespace

Result<void> secure_standard_streams() {
    for (std::FILE* stream : {stdin, stdout, stderr}) {
        const int fd = _fileno(stream);
        // A stream the process was started without (-2 or -1) has nothing to set.
        if (fd < 0) continue;
        if (_setmode(fd, _O_BINARY) == -1 && errno != EBADF) return fail(Error::os(errno));
    }
    use_utf8_console();
    return {};
}

}  // namespace tavrin
