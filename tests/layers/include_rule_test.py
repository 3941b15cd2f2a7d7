#!/usr/bin/env python3
"""Each layer under src/ includes only its own headers and those of the layers below it; the link
checks catch upward calls, this catches upward includes (a header-only constant, an interface)."""
import pathlib
import re
import sys

# What each layer may include, besides the system's and the libraries' headers.
ALLOWED = {
    "core": {"core"},
    "introductions": {"core", "introductions"},
    "onboarding": {"core", "introductions", "onboarding"},
    "call/webrtc": {"core", "call/webrtc"},
    "call": {"core", "call/webrtc", "call"},
    "platform": {"core", "introductions", "onboarding", "platform"},
    "front_end": {"core", "introductions", "onboarding", "call/webrtc", "call", "platform", "front_end"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path: str) -> str | None:
    """The layer a path under src/ belongs to; None for a path in no layer (e.g. a generated header)."""
    if path.startswith("call/webrtc/"):
        return "call/webrtc"
    first = path.split("/", 1)[0]
    return first if first in ALLOWED and "/" in path else None


def main() -> int:
    src = pathlib.Path(sys.argv[1])
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in {".h", ".cpp"}:
            continue
        own = layer_of(file.relative_to(src).as_posix())
        for included in INCLUDE.findall(file.read_text(encoding="utf-8")):
            target = layer_of(included)
            if own and target and target not in ALLOWED[own]:
                faults.append(f"{file.relative_to(src)}: includes {included} ({own} may not use {target})")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} upward includes")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
