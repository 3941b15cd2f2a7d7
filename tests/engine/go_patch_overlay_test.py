#!/usr/bin/env python3
"""tools/go_patch_overlay.py on a small module and a small toolchain made here, with a stand-in for
the go command that names the module's folder and version, the engine's go.mod, and the
toolchain's GOROOT and version.

A module patch gives go.mod a replace line to the build tree's folder for the module, which holds
the patched file, and names the module cache's own file for the one left as it is. A toolchain
patch puts the patched copy of its one file in the overlay in place of GOROOT's. What was patched
stays as it was. A patch made for another version of the module or of the toolchain, one that
does not apply exactly, one without its header line and one naming a file outside what it patches
stop the build with nothing written.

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
PATCHED = ORIGINAL.replace("\nconst Other", "\n// Extra is new.\nconst Extra = 2\n\nconst Other")
UNTOUCHED = "package m\n\nconst Unchanged = 3\n"
MODULE = "module example.com/m v1.2.3\n\nWhy the change.\n\n" + PATCH_BODY

# The toolchain's file: the same text, at src/net/fd.go under GOROOT.
TOOLCHAIN_BODY = PATCH_BODY.replace("a/m.go", "a/src/net/fd.go").replace("b/m.go", "b/src/net/fd.go")
TOOLCHAIN = "toolchain go1.2.3\n\nWhy the change.\n\n" + TOOLCHAIN_BODY

# Each case: the patches' texts, what the overlay must hold ("module", "toolchain"), and for a
# refused one what the error must say.
CASES = [
    ("a module", [MODULE], {"module"}, None),
    ("the toolchain", [TOOLCHAIN], {"toolchain"}, None),
    ("both", [MODULE, TOOLCHAIN], {"module", "toolchain"}, None),
    ("made for another version", ["module example.com/m v1.2.2\n\n" + PATCH_BODY], None, "go.mod pins v1.2.3"),
    ("made for another toolchain", ["toolchain go1.2.2\n\n" + TOOLCHAIN_BODY], None, "the build runs go1.2.3"),
    ("context that does not match", [MODULE.replace(" const Interval = 200", " const Interval = 250")], None,
     "does not apply"),
    ("toolchain context that does not match", [MODULE, TOOLCHAIN.replace(" const Interval = 200", " const Interval = 250")],
     None, "does not apply"),
    ("no header line", [PATCH_BODY], None, "first line must be 'module PATH VERSION' or 'toolchain VERSION'"),
    ("a file outside the module", [MODULE.replace("+++ b/m.go", "+++ b/../m.go")], None, "inside what is patched"),
    ("a file the toolchain lacks", [TOOLCHAIN.replace("src/net/fd.go", "src/net/other.go")], None,
     "does not have: src/net/other.go"),
]


def overlay_problems(overlay, kinds, module, go_mod, goroot):
    with open(overlay) as f:
        replace = json.load(f)["Replace"]
    folder = os.path.join(os.path.dirname(overlay), "overlay")
    place = os.path.join(folder, "example.com_m@v1.2.3")
    wanted = {}
    if "module" in kinds:
        wanted[go_mod] = os.path.join(folder, "go.mod")
    if "toolchain" in kinds:
        wanted[os.path.join(goroot, "src", "net", "fd.go")] = os.path.join(folder, "toolchain@go1.2.3", "src", "net", "fd.go")
    if replace != wanted:
        return ["overlay replaces %s, wanted %s" % (replace, wanted)]
    problems = []
    for copy in replace.values():
        if copy.endswith("fd.go"):
            with open(copy) as f:
                if f.read() != PATCHED:
                    problems.append("the toolchain's file in the build tree is not the patched one")
    if "module" in kinds:
        if os.path.realpath(os.path.join(place, "other.go")) != os.path.join(module, "other.go"):
            problems.append("the untouched file is not the module cache's own")
        with open(replace[go_mod]) as f:
            text = f.read()
        if not text.startswith("module engine\n") or "\nreplace example.com/m => %s\n" % place not in text:
            problems.append("go.mod as Go reads it: %r" % text)
        with open(os.path.join(place, "m.go")) as f:
            if f.read() != PATCHED:
                problems.append("the module's folder in the build tree lacks the patched file")
    return problems


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    failures = 0
    for name, patches, kinds, error in CASES:
        with tempfile.TemporaryDirectory() as work:
            module = os.path.join(work, "modcache", "example.com", "m@v1.2.3")
            write(os.path.join(module, "m.go"), ORIGINAL)
            write(os.path.join(module, "other.go"), UNTOUCHED)
            goroot = os.path.join(work, "toolchain")
            write(os.path.join(goroot, "src", "net", "fd.go"), ORIGINAL)
            go_mod = os.path.join(work, "engine", "go.mod")
            write(go_mod, "module engine\n\ngo 1.24.0\n\nrequire example.com/m v1.2.3\n")
            go = os.path.join(work, "go")
            write(go, "#!/bin/sh\n# stands in for: go mod download -json MODULE, go env GOMOD, go env GOROOT GOVERSION\n"
                      "[ \"$1 $2\" = 'env GOMOD' ] && echo %s && exit 0\n"
                      "[ \"$1 $2 $3\" = 'env GOROOT GOVERSION' ] && printf '%%s\\ngo1.2.3\\n' %s && exit 0\n"
                      "[ \"$1 $2 $3 $4\" = 'mod download -json example.com/m' ] || exit 2\n"
                      "echo '%s'\n" % (go_mod, goroot,
                                       json.dumps({"Path": "example.com/m", "Version": "v1.2.3", "Dir": module})))
            os.chmod(go, 0o755)
            patch_files = []
            for i, patch in enumerate(patches):
                patch_files.append(os.path.join(work, "p%d.patch" % i))
                write(patch_files[-1], patch)
            overlay = os.path.join(work, "build", "overlay.json")
            run = subprocess.run([sys.executable, SCRIPT, overlay] + patch_files + ["--", go],
                                 capture_output=True, text=True)
            problems = []
            for original in (os.path.join(module, "m.go"), os.path.join(goroot, "src", "net", "fd.go")):
                with open(original) as f:
                    if f.read() != ORIGINAL:
                        problems.append("%s changed" % original)
            if error is None:
                if run.returncode != 0:
                    problems.append("exit %d: %s" % (run.returncode, run.stderr.strip()))
                else:
                    problems += overlay_problems(overlay, kinds, module, go_mod, goroot)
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
