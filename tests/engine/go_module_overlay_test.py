#!/usr/bin/env python3
"""tools/go_module_overlay.py on a small module made here, with a stand-in for the go command that
names the module's folder and version and the engine's go.mod: the overlay gives go.mod a replace
line to the build tree's folder for the module, which holds the patched file, and names the
module cache's own file for the one left as it is; the module itself stays as it was. A patch made
for another version, one that does not apply exactly, one without its header line and one naming a
file outside the module stop the build with nothing written.

Argument: the script."""
import json
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.abspath(sys.argv[1])

ORIGINAL = "package m\n\n// Interval is how often.\nconst Interval = 200\n\nconst Other = 1\n"
PATCH_BODY = """--- a/m.go
+++ b/m.go
@@ -1,6 +1,9 @@
 package m
 
 // Interval is how often.
 const Interval = 200
 
+// Extra is new.
+const Extra = 2
+
 const Other = 1
"""
UNTOUCHED = "package m\n\nconst Unchanged = 3\n"

# Each case: the patch's text, whether it must apply, and what the error must say.
CASES = [
    ("applies", "module example.com/m v1.2.3\n\nWhy the change.\n\n" + PATCH_BODY, None),
    ("made for another version", "module example.com/m v1.2.2\n\n" + PATCH_BODY, "go.mod pins v1.2.3"),
    ("context that does not match", "module example.com/m v1.2.3\n\n"
     + PATCH_BODY.replace(" const Interval = 200", " const Interval = 250"), "does not apply"),
    ("no header line", PATCH_BODY, "first line must be 'module PATH VERSION'"),
    ("a file outside the module", "module example.com/m v1.2.3\n\n"
     + PATCH_BODY.replace("+++ b/m.go", "+++ b/../m.go"), "inside the module"),
]


def overlay_problems(overlay, module, go_mod):
    with open(overlay) as f:
        replace = json.load(f)["Replace"]
    place = os.path.join(os.path.dirname(overlay), "overlay", "example.com_m@v1.2.3")
    problems = []
    if replace != {go_mod: os.path.join(os.path.dirname(overlay), "overlay", "go.mod")}:
        problems.append("overlay replaces %s" % replace)
        return problems
    if os.path.realpath(os.path.join(place, "other.go")) != os.path.join(module, "other.go"):
        problems.append("the untouched file is not the module cache's own")
    with open(replace[go_mod]) as f:
        text = f.read()
    if not text.startswith("module engine\n") or "\nreplace example.com/m => %s\n" % place not in text:
        problems.append("go.mod as Go reads it: %r" % text)
    with open(os.path.join(place, "m.go")) as f:
        if f.read() != ORIGINAL.replace("\nconst Other", "\n// Extra is new.\nconst Extra = 2\n\nconst Other"):
            problems.append("the module's folder in the build tree lacks the patched file")
    return problems


def main():
    failures = 0
    for name, patch, error in CASES:
        with tempfile.TemporaryDirectory() as work:
            module = os.path.join(work, "modcache", "example.com", "m@v1.2.3")
            os.makedirs(module)
            for file, text in (("m.go", ORIGINAL), ("other.go", UNTOUCHED)):
                with open(os.path.join(module, file), "w") as f:
                    f.write(text)
            go_mod = os.path.join(work, "engine", "go.mod")
            os.makedirs(os.path.dirname(go_mod))
            with open(go_mod, "w") as f:
                f.write("module engine\n\ngo 1.24.0\n\nrequire example.com/m v1.2.3\n")
            go = os.path.join(work, "go")
            with open(go, "w") as f:
                f.write("#!/bin/sh\n# stands in for: go mod download -json MODULE, go env GOMOD\n"
                        "[ \"$1 $2\" = 'env GOMOD' ] && echo %s && exit 0\n"
                        "[ \"$1 $2 $3 $4\" = 'mod download -json example.com/m' ] || exit 2\n"
                        "echo '%s'\n" % (go_mod, json.dumps({"Path": "example.com/m", "Version": "v1.2.3", "Dir": module})))
            os.chmod(go, 0o755)
            patch_file = os.path.join(work, "m.patch")
            with open(patch_file, "w") as f:
                f.write(patch)
            overlay = os.path.join(work, "build", "overlay.json")
            run = subprocess.run([sys.executable, SCRIPT, overlay, patch_file, "--", go], capture_output=True, text=True)
            problems = []
            with open(os.path.join(module, "m.go")) as f:
                if f.read() != ORIGINAL:
                    problems.append("the module's own file changed")
            if error is None:
                if run.returncode != 0:
                    problems.append("exit %d: %s" % (run.returncode, run.stderr.strip()))
                else:
                    problems += overlay_problems(overlay, module, go_mod)
            else:
                if run.returncode == 0 or error not in run.stderr:
                    problems.append("exit %d, wanted an error with %r: %s" % (run.returncode, error, run.stderr.strip()))
                left = os.listdir(os.path.dirname(overlay)) if os.path.isdir(os.path.dirname(overlay)) else []
                if left:
                    problems.append("left in the build tree: %s" % left)
            print("%s: %s" % (name, "ok" if not problems else "FAILED"))
            for p in problems:
                print("  " + p)
            failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
