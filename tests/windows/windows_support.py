"""What the tests of the Windows program under wine share: the paths of the source tree, the seat
and the fixed issue time the cases use, a throwaway copy of the wine prefix, the local authority,
how a run's status lines are read and checked, and wine's own notes taken out of what a program
wrote. The fixtures' signer (tests/introductions_inbound/make_fixtures.py) is importable once this
module is.

Wine 8.0 sometimes reports, as the process ends, that a call to its server failed ("wine client
error:254: sendmsg: Socket operation on non-socket"). That line is wine's, written into the
program's standard error; the program never wrote it. The tests compare the program's own text.
"""

import json
import os
import re
import subprocess
import time
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
WINE_RUN = os.path.join(HERE, "wine_run.sh")
sys.path.insert(0, os.path.join(SOURCE, "tests", "introductions_inbound"))

SEAT = '{"seat_id":"seat-a"}'
ISSUED = 1_700_000_000
QUIET = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}

_NOTE_TEXT = re.compile(r"(?m)^wine client error:[^\n]*\n?")
_NOTE_BYTES = re.compile(rb"(?m)^wine client error:[^\n]*\n?")


def without_wine_notes(text):
    """`text` (str or bytes) without wine's own lines."""
    return (_NOTE_BYTES if isinstance(text, bytes) else _NOTE_TEXT).sub(type(text)(), text)


class Prefix:
    """A copy of a wine prefix with its own server, started so that its services hold /dev/null
    rather than the test's output; stopped and removed at the end."""

    def __init__(self, base, work):
        self.path = os.path.join(work, "prefix")
        subprocess.run(["cp", "-a", base, self.path], check=True)
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        self.env.pop("TAVRIN_WINE_DISPLAY", None)

    def __enter__(self):
        self.restart(None)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60, **QUIET)

    def restart(self, display):
        """A fresh server whose desktop is on the display (or on none): wine's desktop keeps the
        display of the process that started it, so one server does not serve both."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60, **QUIET)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60, **QUIET)
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, **QUIET)
        warm_up = dict(self.env, TAVRIN_WINE_DISPLAY=display) if display else self.env
        subprocess.run(["sh", WINE_RUN, "cmd", "/c", "exit"], env=warm_up, timeout=120, **QUIET)

    def start(self, command, env=None, display=None, cwd=None):
        full = dict(self.env, **(env or {}))
        if display:
            full["TAVRIN_WINE_DISPLAY"] = display
        return subprocess.Popen(["sh", WINE_RUN] + command, env=full, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run(self, command, env=None, display=None, cwd=None):
        process = self.start(command, env, display, cwd)
        out, err = process.communicate(timeout=180)
        return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")

    def reg_add(self, key, name, data, kind="REG_SZ"):
        value = ["/ve"] if name is None else ["/v", name]
        code, _, err = self.run(["reg", "add", key] + value + ["/t", kind, "/d", data, "/f"])
        if code != 0:
            raise RuntimeError("reg add %s failed: %s" % (key, err))

    def unix_path(self, windows_path):
        """The Unix form of a path on the copy's C: drive."""
        assert windows_path[:3].upper() == "C:\\", windows_path
        return os.path.join(self.path, "drive_c", *windows_path[3:].split("\\"))

    def local_app_data(self):
        return self.run(["cmd", "/c", "echo %LOCALAPPDATA%"])[1].strip()


def status_lines(stdout):
    """The KEY=VALUE lines after the role line (all of them when there is none), as pairs, in order."""
    lines = stdout.splitlines()
    roles = [i for i, line in enumerate(lines) if line.startswith("ROLE=")]
    return [tuple(line.split("=", 1)) for line in lines[roles[0] + 1 if roles else 0:] if "=" in line]


class Checks:
    def __init__(self):
        self.failures = 0

    def expect(self, name, condition, detail=""):
        print("%-60s %s" % (name, "ok" if condition else "FAILED"))
        if not condition:
            print("    " + str(detail).replace("\n", "\n    "))
            self.failures += 1


def write_seat(store):
    os.makedirs(os.path.join(store, "Tavrin"), exist_ok=True)
    with open(os.path.join(store, "Tavrin", "seat.json"), "w") as f:
        f.write(SEAT)


def run_in_prefix_copy(case, args, checks, work_prefix):
    """Runs case(prefix, args, checks, work) in a throwaway copy of the wine prefix WINEPREFIX names."""
    base = os.environ.get("WINEPREFIX")
    if not base or not os.path.isdir(base):
        sys.exit("WINEPREFIX must name the wine prefix to copy (scripts/test-windows makes it)")
    with tempfile.TemporaryDirectory(prefix=work_prefix) as work:
        with Prefix(base, work) as prefix:
            case(prefix, args, checks, work)


class LocalAuthority:
    """tools/introduction_authority.py on a port of its own, for as long as the cases run."""

    def __init__(self, state_dir, *options):
        # Issued at ISSUED and valid to 2100, so that a fixed time still verifies today.
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SOURCE, "tools", "introduction_authority.py"), "--state-dir", state_dir,
             "--lifetime", str(4_102_444_800 - ISSUED), *options], stdout=subprocess.PIPE)

    def __enter__(self):
        return json.loads(self.process.stdout.readline())

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=30)


class VirtualScreen:
    """Xvfb on a display number it picks itself."""

    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp"], pass_fds=[write], **QUIET)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=30)

    def xdotool(self, *arguments, timeout=60):
        return subprocess.run(["xdotool"] + list(arguments), env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=timeout)

    def answer(self, process, key):
        """Waits for the box captioned "Tavrin", then presses the key until the program ends (the box
        takes keys only a moment after it is shown). False when no such box appeared."""
        try:
            found = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Tavrin$", timeout=90).returncode == 0
        except subprocess.TimeoutExpired:
            found = False
        for _ in range(60):
            if process.poll() is not None:
                break
            self.xdotool("key", key)
            time.sleep(0.5)
        return found
