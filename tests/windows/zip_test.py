#!/usr/bin/python3
"""The Windows ZIP as a user gets it: made by cpack, unpacked into a fresh folder whose name holds a
blank and a letter beyond ASCII, and run from there under wine.

    zip_test.py BUILD_DIR BUILT_EXE

The ZIP must hold the program, README.md, LICENSE and THIRD_PARTY_NOTICES; the unpacked program
must give what the build's own gives, byte for byte, for the front end without a role and for
present on a signed introduction. WINEPREFIX names the prefix to run in.
"""

import glob
import json
import os
import subprocess
import sys
import tempfile
import zipfile

from windows_support import HERE, without_wine_notes
import make_fixtures  # windows_support makes it importable

EXPECTED = {"tavrin-m47-k2d-e.exe", "README.md", "LICENSE", "THIRD_PARTY_NOTICES"}


def run(program, arguments, env, cwd):
    done = subprocess.run(["sh", os.path.join(HERE, "wine_run.sh"), program] + arguments, capture_output=True,
                          env=dict(os.environ, **env), cwd=cwd, stdin=subprocess.DEVNULL, timeout=180)
    done.stderr = without_wine_notes(done.stderr)
    return done


def main():
    build, built = sys.argv[1], os.path.abspath(sys.argv[2])
    if not os.environ.get("WINEPREFIX"):
        sys.exit("WINEPREFIX must name the wine prefix to run in")
    failures = 0
    with tempfile.TemporaryDirectory(prefix="tavrin-zip-") as work:
        made = subprocess.run(["cpack", "-G", "ZIP", "--config", os.path.join(build, "CPackConfig.cmake"),
                               "-B", os.path.join(work, "packages")], capture_output=True, text=True, cwd=build)
        archives = glob.glob(os.path.join(work, "packages", "*.zip"))
        if made.returncode != 0 or len(archives) != 1:
            print("cpack made no ZIP:\n" + made.stdout + made.stderr)
            return 1
        folder = os.path.join(work, "Tavrin Zo\u00eb")
        with zipfile.ZipFile(archives[0]) as archive:
            names = {os.path.basename(n) for n in archive.namelist() if not n.endswith("/")}
            archive.extractall(folder)
        print("%s: %s" % (os.path.basename(archives[0]), " ".join(sorted(names))))
        if names != EXPECTED:
            print("the ZIP should hold exactly %s" % sorted(EXPECTED))
            failures += 1
        unpacked = glob.glob(os.path.join(folder, "**", "tavrin-m47-k2d-e.exe"), recursive=True)
        if len(unpacked) != 1:
            print("no program in the ZIP")
            return 1

        fixtures = os.path.join(work, "fixtures")
        make_fixtures.main(fixtures)
        with open(os.path.join(fixtures, "keys.json")) as f:
            key = json.load(f)["base64"]["authority"]
        env = {"TAVRIN_STUN_HOST": "127.0.0.1", "TAVRIN_INTRODUCTION_PUBLIC_KEY": key}
        cases = [("the front end without a role", [], 1),
                 ("present", ["present", os.path.join(fixtures, "valid.json")], 0)]
        for name, arguments, status in cases:
            # From the unpacked folder, as a user starts it there.
            got = run(unpacked[0], arguments, env, os.path.dirname(unpacked[0]))
            want = run(built, arguments, env, work)
            same = (got.returncode, got.stdout, got.stderr) == (want.returncode, want.stdout, want.stderr)
            ok = same and got.returncode == status
            print("%-40s %s" % (name, "ok" if ok else "FAILED"))
            if not ok:
                print("    unpacked: %d\n%r\n%r\n    built: %d\n%r\n%r" % (got.returncode, got.stdout, got.stderr,
                                                                       want.returncode, want.stdout, want.stderr))
                failures += 1
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
