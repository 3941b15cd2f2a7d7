#!/usr/bin/python3
"""Writing the store's files and a call's signal file on a full or read-only file system, by the
Windows program under wine and by the Linux program.

    store_writes_test.py LINUX_PROGRAM WINDOWS_PROGRAM

Each case puts a small tmpfs over one folder (a folder of the local store, or the current folder
of a call), full or mounted read-only, and runs one role with each program. The run must end with
one error line carrying the operating system's error (each system's own number), and leave the
folder as it was: no partly written file, no temporary file, and a signal file already there keeps
its bytes. Once there is room, or the folder is writable again, the same run must succeed.

The whole test runs in a mount namespace of its own (root only; 77 = skipped), with a copy of the
prefix WINEPREFIX names and that copy's own wine server, started inside the namespace: the server
is what opens files for wine's programs, so it must see the same mounts.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from windows_support import ISSUED, without_wine_notes, Prefix, write_seat, LocalAuthority
import make_fixtures  # windows_support makes it importable

PAGE = 4096
# Room for an introduction's JSON file and its QR picture, once the filler is gone.
TMPFS_SIZE = 64 * PAGE
# The operating system's error number for each state of the folder, on each system. Wine reports a
# read-only mount as "access denied" (Windows has ERROR_WRITE_PROTECT, 19, for a protected medium).
OS_ERRORS = {"full": {"linux": 28, "windows": 112}, "read-only": {"linux": 30, "windows": 5}}
OLD_OFFER = b"an older offer, to be kept whole"


class Case:
    """role: its arguments; folder: "contacts", "outbound" or "cwd"; state: "full" or "read-only";
    done: the line a successful run prints."""

    def __init__(self, name, args, folder, state, done, service=False):
        self.name, self.args, self.folder, self.state, self.done = name, args, folder, state, done
        self.service = service


CASES = [
    Case("contact_full", ["accept", "FIXTURE"], "contacts", "full", "CONTACT_RELATIONSHIP_ESTABLISHED=TRUE"),
    Case("contact_read_only", ["accept", "FIXTURE"], "contacts", "read-only", "CONTACT_RELATIONSHIP_ESTABLISHED=TRUE"),
    Case("outbound_full", ["introduction"], "outbound", "full", "SIGNED_INTRODUCTION_PERSISTED=PASS", service=True),
    # The offering side writes its file and then stops at the prompt (no input): the file counts.
    Case("signal_file_full", ["offer"], "cwd", "full", "SIGNAL_FILE_CREATED=k2d-offer.json"),
]


class System:
    """One program, its local store and its current folder."""

    def __init__(self, name, program, work, prefix):
        self.name, self.program, self.prefix = name, program, prefix
        self.cwd = os.path.join(work, name, "cwd")
        if prefix:
            self.store = prefix.unix_path(prefix.local_app_data())
        else:
            self.store = os.path.join(work, name, "appdata")

    def folder(self, which):
        return {"contacts": os.path.join(self.store, "Tavrin", "Contacts"),
                "outbound": os.path.join(self.store, "Tavrin", "Introductions", "Outbound"),
                "cwd": self.cwd}[which]

    def run(self, args, env):
        env = dict(env, TAVRIN_STUN_HOST="127.0.0.1")
        if self.prefix:
            code, out, err = self.prefix.run([self.program] + args, env, cwd=self.cwd)
            return code, out, without_wine_notes(err)
        done = subprocess.run([self.program] + args, env=dict(os.environ, LOCALAPPDATA=self.store, **env), cwd=self.cwd,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=180)
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def mount_tmpfs(folder, size):
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", folder], check=True)


def listing(folder):
    """The folder's names and contents, but the filler."""
    found = {}
    for name in sorted(os.listdir(folder)):
        if name != "filler":
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
    return found


def run_case(case, system, env, failures):
    folder = system.folder(case.folder)
    shutil.rmtree(os.path.join(system.store, "Tavrin"), ignore_errors=True)
    shutil.rmtree(system.cwd, ignore_errors=True)
    os.makedirs(system.cwd)
    write_seat(system.store)
    os.makedirs(folder, exist_ok=True)
    mount_tmpfs(folder, TMPFS_SIZE)
    try:
        if case.folder == "cwd":
            with open(os.path.join(folder, "k2d-offer.json"), "wb") as f:
                f.write(OLD_OFFER)
        if case.state == "full":
            with open(os.path.join(folder, "filler"), "wb") as f:
                f.write(b"f" * (TMPFS_SIZE - (PAGE if case.folder == "cwd" else 0)))
        else:
            subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
        before = listing(folder)
        code, out, err = system.run(case.args, env)
        after = listing(folder)
        if case.state == "full":
            os.remove(os.path.join(folder, "filler"))
        else:
            subprocess.run(["mount", "-o", "remount,rw", folder], check=True)
        again_code, again_out, again_err = system.run(case.args, env)
        again = listing(folder)
    finally:
        subprocess.run(["umount", folder], check=True)

    problems = []
    expected_error = "(os error %d)\n" % OS_ERRORS[case.state][system.name]
    if code != 1 or not err.startswith("Error: ") or not err.endswith(expected_error) or err.count("\n") != 1:
        problems.append("expected one error line ending %r and exit status 1, got %d:\n%s" % (expected_error, code, err))
    if case.done in out.splitlines():
        problems.append("the failed run printed %s" % case.done)
    if after != before:
        problems.append("the folder changed: %r -> %r" % (sorted(before), sorted(after)))
    if case.done not in again_out.splitlines():
        problems.append("once there was room the run did not succeed (%d):\n%s%s" % (again_code, again_out, again_err))
    stray = [name for name in again if name.startswith(".")]
    if stray or not again or (case.folder == "cwd" and again.get("k2d-offer.json", b"").find(b'"type": "offer"') < 0):
        problems.append("after the second run the folder holds: %r" % {k: v[:40] for k, v in again.items()})
    print("%-20s %-8s %s" % (case.name, system.name, "ok" if not problems else "FAILED"))
    for problem in problems:
        print("    " + problem.replace("\n", "\n    "))
    failures.extend(problems)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if os.geteuid() != 0:
        print("SKIPPED: needs root for a private mount namespace")
        return 77
    if os.environ.get("TAVRIN_PRIVATE_MOUNTS") != "1":
        os.environ["TAVRIN_PRIVATE_MOUNTS"] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable] + sys.argv)
    base = os.environ.get("WINEPREFIX")
    if not base or not os.path.isdir(base):
        sys.exit("WINEPREFIX must name the wine prefix to copy (scripts/test-windows makes it)")
    linux_program, windows_program = (os.path.abspath(p) for p in sys.argv[1:])

    failures = []
    with tempfile.TemporaryDirectory(prefix="tavrin-store-writes-") as work:
        fixtures = os.path.join(work, "fixtures")
        make_fixtures.main(fixtures)
        with open(os.path.join(fixtures, "keys.json")) as f:
            key = json.load(f)["base64"]["authority"]
        with Prefix(base, work) as prefix, LocalAuthority(os.path.join(work, "authority")) as authority:
            systems = [System("linux", linux_program, work, None), System("windows", windows_program, work, prefix)]
            for case in CASES:
                args = [os.path.join(fixtures, "valid.json") if a == "FIXTURE" else a for a in case.args]
                env = {"TAVRIN_INTRODUCTION_PUBLIC_KEY": key}
                if case.service:
                    # By host name: Schannel checks a certificate's names only against DNS names.
                    env = {"TAVRIN_INTRODUCTION_PUBLIC_KEY": authority["public_key"], "TAVRIN_CA_FILE": authority["ca_file"],
                           "TAVRIN_INTRODUCTION_SERVICE_URL": "https://localhost:%d/fixed-id/intro-full/at/%d"
                                                              % (authority["port"], ISSUED)}
                for system in systems:
                    run_case(Case(case.name, args, case.folder, case.state, case.done, case.service), system, env,
                             failures)
    print("%d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
