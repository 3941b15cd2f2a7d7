#include "front_end/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tavrin {

namespace {

// The descriptors are also reserved before any other start-up code of the program runs: the
// WebRTC engine's runtime starts on a thread of its own at load time and briefly opens a file,
// which could otherwise take number 0 just while it is checked here. A failure here cannot be
// reported yet; run_program makes the same call again and reports it.
[[gnu::constructor(101)]] void reserve_before_start_up() { (void)secure_standard_streams(); }

}  // namespace

Result<void> secure_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is taken, and every lower one is open by now: that is fd.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened < 0) return fail(Error::os(errno));
        if (opened != fd) {
            ::close(opened);
            return fail(Error::os(EBADF));
        }
    }
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) return fail(Error::os(errno));
    return {};
}

}  // namespace tavrin
