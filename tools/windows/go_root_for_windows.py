#!/usr/bin/python3
"""Makes the Go toolchain that builds the engine for Windows: a copy of the one go.mod names, in which
a UDP socket's set-up accepts a system that does not know SIO_UDP_NETRESET.

    go_root_for_windows.py TOOLCHAIN_GOROOT DESTINATION

Since Go 1.24 every UDP socket on Windows switches off both kinds of ICMP error reports with
WSAIoctl, SIO_UDP_CONNRESET and then SIO_UDP_NETRESET, and fails when either fails. Windows has
both; wine 8.0, where the tests run the program, answers the second with WSAEOPNOTSUPP (10045), so
no socket at all could be made there. In the copy that one answer to that one call is let through:
on Windows nothing changes. The module cache's toolchain is left as it is (Go refuses to build from
a changed one); the copy is made once per toolchain and reused. The script stops with an error
when the toolchain's source is not the one it knows how to change.
"""

import os
import shutil
import sys

FILE = os.path.join("src", "net", "fd_windows.go")
CALL = "err = syscall.WSAIoctl(fd.pfd.Sysfd, windows.SIO_UDP_NETRESET,"
CHECK = "if err != nil {"
TOLERANT = "if err != nil && err != syscall.Errno(10045) { // WSAEOPNOTSUPP: a system without it (wine 8.0)"


def main(source, destination):
    with open(os.path.join(source, "VERSION"), encoding="utf-8") as f:
        version = f.readline().strip()
    stamp = os.path.join(destination, ".tavrin-made-from")
    if os.path.exists(stamp):
        with open(stamp, encoding="utf-8") as f:
            if f.read() == version:
                return 0
    partial = destination + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    shutil.copytree(source, partial, symlinks=True)
    path = os.path.join(partial, FILE)
    os.chmod(path, 0o644)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    at = text.find(CALL)
    check = text.find(CHECK, at)
    if at < 0 or check < 0 or text.count(CALL) != 1:
        sys.exit("%s of %s is not the one this script changes" % (FILE, version))
    text = text[:check] + TOLERANT + text[check + len(CHECK):]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(partial, ".tavrin-made-from"), "w", encoding="utf-8") as f:
        f.write(version)
    shutil.rmtree(destination, ignore_errors=True)
    os.rename(partial, destination)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
