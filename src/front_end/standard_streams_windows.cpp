// Windows has no SIGPIPE, and the program reaches files only through Win32 handles, which never
// take over the C runtime's descriptors 0, 1 and 2. What needs doing is the C runtime's text mode:
// it would turn every line feed written into CR LF and drop the CR of CR LF lines read, while
// status lines end in a line feed alone and are read by scripts byte for byte. A console is
// written and read in UTF-16 (core/standard_stream.h, call/console_input.h), so its code pages
// are left as the user has them.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "front_end/standard_streams.h"

namespace tavrin {

Result<void> secure_standard_streams() {
    for (std::FILE* stream : {stdin, stdout, stderr}) {
        const int fd = _fileno(stream);
        // A stream the process was started without (-2 or -1) has nothing to set.
        if (fd < 0) continue;
        if (_setmode(fd, _O_BINARY) == -1 && errno != EBADF) return fail(Error::os(errno));
    }
    return {};
}

}  // namespace tavrin
