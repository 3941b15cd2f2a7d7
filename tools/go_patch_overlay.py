#!/usr/bin/python3
"""Applies small patches to Go modules the engine pins, and to the Go toolchain that builds it, for
`go build -overlay`. What is patched is left as it is (Go verifies the module cache against go.sum,
and refuses an overlay for any file beneath it); instead:

  - for a module, the engine's go.mod, as Go reads it, gains `replace MODULE => FOLDER`, and
    FOLDER, in the build tree, holds the module's folder tree and its patched files; every other
    file of the module is a symbolic link to the module cache's own. Links rather than overlay
    entries: tools that read the package files themselves (staticcheck) see the same module as
    `go build`.
  - for the toolchain, each patched file is copied into the build tree, patched there, and named by
    the overlay in place of the toolchain's own. The toolchain must then live outside GOMODCACHE
    (CMakeLists.txt gives the Windows form one of its own).

    go_patch_overlay.py OVERLAY_JSON PATCH... -- GO_COMMAND...

Each PATCH is a unified diff with paths relative to the module's root, or to the toolchain's
GOROOT (a/ and b/ prefixes), made against one version of one module or of the toolchain; its first
line names which:

    module github.com/pion/webrtc/v4 v4.2.29
    toolchain go1.26.12

GO_COMMAND is the go command as the build runs it (environment included), run in the engine's
folder: `go mod download -json MODULE` finds the module in the module cache (fetching it first when
the cache lacks it), `go env GOMOD` the engine's go.mod, `go env GOROOT GOVERSION` the toolchain.
The script stops with an error when go.mod pins another version than the patch was made for, or
the toolchain is another, or when a patch does not apply exactly (no fuzz), so a raised version
never builds with a patch that no longer fits. The folders go beside OVERLAY_JSON, in a folder
named after it; OVERLAY_JSON is written last.
"""

import json
import os
import shutil
import subprocess
import sys


def patch_header(path):
    """("module", PATH, VERSION) or ("toolchain", None, VERSION)."""
    with open(path, encoding="utf-8") as f:
        words = f.readline().split()
    if len(words) == 3 and words[0] == "module":
        return tuple(words)
    if len(words) == 2 and words[0] == "toolchain":
        return words[0], None, words[1]
    sys.exit("%s: the first line must be 'module PATH VERSION' or 'toolchain VERSION'" % path)


def patched_files(path):
    """The paths, relative to what is patched, that a unified diff changes."""
    files = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("+++ "):
                name = line[4:].split("\t")[0].strip()
                if not name.startswith("b/") or ".." in name.split("/"):
                    sys.exit("%s: a changed file must be named b/PATH inside what is patched: %s" % (path, name))
                files.append(name[2:])
    if not files:
        sys.exit("%s: no file is changed" % path)
    return files


def module_dir(go, module):
    out = subprocess.run(go + ["mod", "download", "-json", module], check=True, stdout=subprocess.PIPE).stdout
    info = json.loads(out)
    if info.get("Error"):
        sys.exit("%s: %s" % (module, info["Error"]))
    return info["Dir"], info["Version"]


def main(overlay, patches, go):
    folder = os.path.splitext(overlay)[0]
    partial = folder + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    try:
        replace, modules = patch_copies(patches, go, folder, partial)
        go_mod = subprocess.run(go + ["env", "GOMOD"], check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
        with open(go_mod, encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(partial, "go.mod"), "w", encoding="utf-8") as f:
            f.write(text + "\n// Added by the build: patched modules (tools/go_patch_overlay.py).\n")
            for module, place in modules:
                f.write("replace %s => %s\n" % (module, place))
        if modules:
            replace[go_mod] = os.path.join(folder, "go.mod")
    except BaseException:
        shutil.rmtree(partial, ignore_errors=True)
        raise
    shutil.rmtree(folder, ignore_errors=True)
    os.rename(partial, folder)
    with open(overlay + ".partial", "w", encoding="utf-8") as f:
        json.dump({"Replace": replace}, f, indent=1, sort_keys=True)
    os.replace(overlay + ".partial", overlay)
    return 0


def patch_copies(patches, go, folder, partial):
    """Makes each patched module's folder and each patched toolchain file in `partial`; returns
    the overlay's entries (the toolchain's files; the caller adds go.mod's), and (module, folder)
    for each module, named as they will be once `partial` is renamed to `folder`."""
    replace, modules = {}, []
    for patch in patches:
        kind, module, version = patch_header(patch)
        if kind == "toolchain":
            replace.update(patch_toolchain(patch, version, go, folder, partial))
            continue
        source, pinned = module_dir(go, module)
        if pinned != version:
            sys.exit("%s is made for %s %s, but go.mod pins %s: make the patch again for that version"
                     % (patch, module, version, pinned))
        name = module.replace("/", "_") + "@" + version
        target, place = os.path.join(partial, name), os.path.join(folder, name)
        changed = patched_files(patch)
        for directory, _, files in os.walk(source):
            relative = os.path.relpath(directory, source)
            os.makedirs(os.path.join(target, relative), exist_ok=True)
            for file in files:
                path = os.path.normpath(os.path.join(relative, file))
                if path in changed:
                    shutil.copyfile(os.path.join(source, path), os.path.join(target, path))
                else:
                    os.symlink(os.path.join(source, path), os.path.join(target, path))
        missing = [path for path in changed if not os.path.exists(os.path.join(target, path))]
        if missing:
            sys.exit("%s changes files %s %s does not have: %s" % (patch, module, version, ", ".join(missing)))
        apply_patch(patch, target, "%s %s" % (module, version))
        modules.append((module, place))
    return replace, modules


def patch_toolchain(patch, version, go, folder, partial):
    """Copies the files the patch changes out of GOROOT and patches the copies; returns the
    overlay's entries for them."""
    root, running = subprocess.run(go + ["env", "GOROOT", "GOVERSION"], check=True, stdout=subprocess.PIPE,
                                   text=True).stdout.split()
    if running != version:
        sys.exit("%s is made for the toolchain %s, but the build runs %s: make the patch again for that version"
                 % (patch, version, running))
    name = "toolchain@" + version
    target = os.path.join(partial, name)
    changed = patched_files(patch)
    for path in changed:
        if not os.path.isfile(os.path.join(root, path)):
            sys.exit("%s changes a file the toolchain %s does not have: %s" % (patch, version, path))
        os.makedirs(os.path.dirname(os.path.join(target, path)), exist_ok=True)
        shutil.copyfile(os.path.join(root, path), os.path.join(target, path))
    apply_patch(patch, target, "the toolchain " + version)
    return {os.path.join(root, path): os.path.join(folder, name, path) for path in changed}


def apply_patch(patch, target, what):
    applied = subprocess.run(["patch", "--batch", "--forward", "--fuzz=0", "--no-backup-if-mismatch", "-p1",
                              "-d", target, "-i", os.path.abspath(patch)],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if applied.returncode != 0:
        sys.exit("%s does not apply to %s:\n%s" % (patch, what, applied.stdout))


if __name__ == "__main__":
    if "--" not in sys.argv[2:] or sys.argv.index("--") == len(sys.argv) - 1:
        sys.exit(__doc__)
    split = sys.argv.index("--")
    sys.exit(main(os.path.abspath(sys.argv[1]), sys.argv[2:split], sys.argv[split + 1:]))
