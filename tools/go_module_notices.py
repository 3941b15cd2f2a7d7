#!/usr/bin/python3
"""Prints the Go part of THIRD_PARTY_NOTICES: the Go standard library and runtime, and every module
whose packages the WebRTC engine links, each with the licence texts found in its directory.

Run it in the engine's module directory; go fetches the modules go.mod pins into the module
cache when they are not there yet (-mod=readonly: go.mod and go.sum are never changed):

    cd src/engine
    GOFLAGS=-mod=readonly ../../tools/go_module_notices.py --update ../../THIRD_PARTY_NOTICES

The modules are those `go list -deps` names for the engine's package when built for Linux and for
Windows (the two programs may link different packages), each with the QR reader in (the build tag
qrreader: Windows builds carry it), the main module left out. A module with
no licence file ends the run with an error: its notice cannot be written.

--update FILE replaces FILE's Go part (from its heading to the end) with the new one; without it
the part is printed on standard output. GO names the go command (default: go on PATH).
"""

import argparse
import os
import re
import subprocess
import sys

HEADING = "PART 2: GO (THE WEBRTC ENGINE)"
RULE = "=" * 78
SUB = "-" * 78
# Licence and notice files at the top of a module, as Go projects name them.
LICENCE_FILE = re.compile(r"^(LICEN[CS]E|COPYING|NOTICE)([-._].*)?$", re.IGNORECASE)
TARGETS = (("linux", "amd64"), ("windows", "amd64"))
# Build tags whose files may link more modules: the engine's QR reader.
TAGS = "qrreader"


def go_command():
    return os.environ.get("GO", "go")


def go_env(name):
    return subprocess.run([go_command(), "env", name], check=True, capture_output=True, text=True).stdout.strip()


def linked_modules():
    """(path, version, dir) of each module outside the main one that the package links."""
    found = {}
    template = "{{with .Module}}{{if not .Main}}{{.Path}}\t{{.Version}}\t{{.Dir}}{{end}}{{end}}"
    for goos, goarch in TARGETS:
        env = dict(os.environ, GOOS=goos, GOARCH=goarch, CGO_ENABLED="1")
        listing = subprocess.run([go_command(), "list", "-tags", TAGS, "-deps", "-f", template, "."],
                                 check=True, capture_output=True, text=True, env=env).stdout
        for line in listing.splitlines():
            if line:
                path, version, directory = line.split("\t")
                found[path] = (path, version, directory)
    return [found[p] for p in sorted(found)]


def licence_files(directory):
    names = sorted(n for n in os.listdir(directory)
                   if LICENCE_FILE.match(n) and os.path.isfile(os.path.join(directory, n)))
    return [os.path.join(directory, n) for n in names]


def licence_name(text):
    """A short name for the summary line; the text that follows it is what counts."""
    flat = " ".join(text.split())
    if "Apache License" in flat and "Version 2.0" in flat:
        return "Apache-2.0"
    if "Permission is hereby granted, free of charge" in flat:
        return "MIT"
    if "Permission to use, copy, modify, and/or distribute" in flat:
        return "ISC"
    if "Redistribution and use in source and binary forms" in flat:
        return "BSD-3-Clause" if "Neither the name" in flat or "may not be used to endorse" in flat else "BSD-2-Clause"
    if "Mozilla Public License" in flat and "2.0" in flat:
        return "MPL-2.0"
    return "see the text below"


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return "\n".join(line.rstrip() for line in f.read().strip("\n").splitlines())


def entry(title, version, files):
    texts = [read_text(f) for f in files]
    names = sorted({licence_name(t) for f, t in zip(files, texts)
                    if not os.path.basename(f).upper().startswith("NOTICE")}) or ["see the text below"]
    out = [SUB, title, SUB,
           f"{'Version:':<15}{version}",
           f"{'License:':<15}{' AND '.join(names)}",
           ""]
    for path, text in zip(files, texts):
        if len(files) > 1:
            out += [f"[{os.path.basename(path)}]", ""]
        out += [text, ""]
    return out


def go_part():
    modules = linked_modules()
    missing = [path for path, _, directory in modules if not directory or not licence_files(directory)]
    if missing:
        sys.exit("no licence file found for: " + ", ".join(missing) +
                 " (are the modules in the module cache? GOFLAGS=-mod=mod fetches them)")
    out = [RULE, HEADING, RULE, "",
           "Made by tools/go_module_notices.py from the engine's go.mod and go.sum; run it again",
           "rather than editing this part. The engine is built with the Go toolchain named below",
           "and links these modules (Linux and Windows builds together, with the QR reader).",
           ""]
    goroot = go_env("GOROOT")
    out += entry("Go standard library and runtime", go_env("GOVERSION"), licence_files(goroot))
    for path, version, directory in modules:
        out += entry(path, version, licence_files(directory))
    return "\n".join(out).rstrip("\n") + "\n"


def update(file, part):
    with open(file, encoding="utf-8") as f:
        lines = f.read().split("\n")
    try:
        at = lines.index(HEADING)
    except ValueError:
        sys.exit(f"{file}: no line {HEADING!r}")
    if at > 0 and lines[at - 1] == RULE:
        at -= 1
    with open(file, "w", encoding="utf-8") as f:
        f.write("\n".join(lines[:at]) + "\n" + part)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--update", metavar="FILE", help="replace the Go part of FILE")
    args = parser.parse_args()
    part = go_part()
    if args.update:
        update(args.update, part)
    else:
        sys.stdout.write(part)


if __name__ == "__main__":
    main()
