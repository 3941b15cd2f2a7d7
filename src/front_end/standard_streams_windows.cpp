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

#include "front_end/standard_streams.h"

namespace tavrin {
namespace {

UINT console_output_code_page = 0;
UINT console_input_code_page = 0;

void restore_console_code_pages() {
    if (console_output_code_page != 0) SetConsoleOutputCP(console_output_code_page);
    if (console_input_code_page != 0) SetConsoleCP(console_input_code_page);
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
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    std::atexit(restore_console_code_pages);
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
