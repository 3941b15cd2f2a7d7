#!/usr/bin/python3
"""clang-tidy with a memory of clean files.

    clang_tidy_cached.py ARGUMENTS... -p=BUILD ... FILE

Stands in for clang-tidy under run-clang-tidy (-clang-tidy-binary); the real one is
$TAVRIN_CLANG_TIDY, or clang-tidy-16. Any other call (no -p=, a file not in the database) goes
straight to the real one. A translation unit that clang-tidy
once found clean is not analysed again while nothing it reads has changed. The key of a clean result
covers:
  - the clang-tidy binary's version text and the arguments it is given;
  - the file's compile command in BUILD's compile database;
  - every .clang-tidy file from the source's folder up to the root;
  - the path and the bytes of every file the translation unit includes, as clang's preprocessor
    lists them (clang++ -M with the same command and extra arguments).
The source tree's own path is left out of the key (replaced by a mark), so that two clones share
results. Only clean results are kept: any finding, and any failure, runs clang-tidy every time.

The results live in $TAVRIN_TIDY_CACHE, or ~/.cache/tavrin-m47-k2d-e-clang-tidy: one empty file
per key. Deleting the folder is always safe.
"""

import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

FINDING = re.compile(rb"(warning|error): ")


def compile_entry(build, source):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        for entry in json.load(f):
            path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
            if path == os.path.normpath(source):
                return entry
    return None


def dependency_command(entry, tidy_args):
    """clang++ -M with the entry's command and the extra arguments clang-tidy adds."""
    words = entry.get("arguments") or shlex.split(entry["command"])
    words = words[1:]
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-c", "-MD", "-MMD") or word == entry["file"]:
            continue
        kept.append(word)
    before = [a.split("=", 1)[1] for a in tidy_args if a.startswith("-extra-arg-before=")]
    after = [a.split("=", 1)[1] for a in tidy_args if a.startswith("-extra-arg=")]
    return ["clang++-16"] + before + kept + after + ["-M", "-MF", "-", "-w", entry["file"]]


def dependencies(entry, tidy_args):
    done = subprocess.run(dependency_command(entry, tidy_args), cwd=entry["directory"],
                          capture_output=True)
    if done.returncode != 0:
        return None
    text = done.stdout.decode("utf-8", "surrogateescape").replace("\\\n", " ")
    paths = text.split(":", 1)[1].split() if ":" in text else []
    return [os.path.normpath(os.path.join(entry["directory"], p)) for p in paths]


def config_files(source, root):
    folder = os.path.dirname(os.path.abspath(source))
    found = []
    while True:
        candidate = os.path.join(folder, ".clang-tidy")
        if os.path.isfile(candidate):
            found.append(candidate)
        if folder == root or os.path.dirname(folder) == folder:
            return found
        folder = os.path.dirname(folder)


def result_key(binary, tidy_args, entry, source, root):
    def unrooted(text):
        return text.replace(root, "@ROOT@")

    digest = hashlib.sha256()

    def add(label, data):
        digest.update(label.encode() + b"\0" + len(data).to_bytes(8, "little") + data)

    version = subprocess.run([binary, "--version"], capture_output=True, check=True).stdout
    add("version", version)
    for argument in tidy_args:
        if not argument.startswith("-p=") and not argument.startswith("-export-fixes"):
            add("argument", unrooted(argument).encode())
    command = entry.get("arguments") or shlex.split(entry["command"])
    add("command", unrooted(json.dumps([command, entry["directory"]])).encode())
    paths = dependencies(entry, tidy_args)
    if paths is None:
        return None
    for path in config_files(source, root) + paths:
        with open(path, "rb") as f:
            add(unrooted(path), f.read())
    return digest.hexdigest()


def main():
    binary = os.environ.get("TAVRIN_CLANG_TIDY") or "clang-tidy-16"
    arguments = sys.argv[1:]
    source = arguments[-1] if arguments else ""
    build = next((a.split("=", 1)[1] for a in arguments if a.startswith("-p=")), None)
    root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    cache = os.environ.get("TAVRIN_TIDY_CACHE") or os.path.expanduser("~/.cache/tavrin-m47-k2d-e-clang-tidy")

    key = None
    entry = compile_entry(build, source) if build else None
    if entry is not None:
        key = result_key(binary, arguments[:-1], entry, source, root)
    marker = os.path.join(cache, key) if key else None
    if marker and os.path.exists(marker):
        return 0

    done = subprocess.run([binary] + arguments, capture_output=True)
    sys.stdout.buffer.write(done.stdout)
    sys.stderr.buffer.write(done.stderr)
    if marker and done.returncode == 0 and not FINDING.search(done.stdout + done.stderr):
        os.makedirs(cache, exist_ok=True)
        with open(marker + ".tmp%d" % os.getpid(), "wb"):
            pass
        os.replace(marker + ".tmp%d" % os.getpid(), marker)
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
