#!/usr/bin/env python3
"""Each layer under src/ includes only its own headers and those of the layers below it; the link
checks catch upward calls, this catches upward includes (a header-only constant, an interface). A file
for one system (name_linux.*, name_windows.*) includes no header of the other."""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Headers included by their bare name from a layer's own include directory instead of by their path
# under src/: the engine's header, whose folder only the layers that link the engine get.
BARE_HEADERS = {"tavrin_engine.h": "engine"}
# Headers no source may include, with the reason.
REFUSED = {
    "libtavrinengine.h": "cgo's header for the engine archive, whose prototypes are not the "
                         "contract; include tavrin_engine.h",
}


def read_layers(table: pathlib.Path) -> dict[str, set[str]]:
    """Each layer's folder under src/ and the folders it may include from: its own and those of every
    layer it reaches through its uses (cmake/layers.txt, the list the build links by)."""
    folder, uses = {}, {}
    for line in table.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        name, own, *used = line.split()
        folder[name] = own
        uses[name] = [use.removeprefix("public:") for use in used]

    def reached(name: str) -> set[str]:
        return {name}.union(*(reached(use) for use in uses[name]))

    return {folder[name]: {folder[r] for r in reached(name)} for name in folder}


def layer_of(path: str, allowed: dict[str, set[str]]) -> str | None:
    """The layer folder a path under src/ belongs to (the longest that holds it); None for a path in
    no layer (e.g. a generated header)."""
    holding = [folder for folder in allowed if path.startswith(folder + "/")]
    return max(holding, key=len) if holding else None


def included_layer(included: str, allowed: dict[str, set[str]]) -> str | None:
    """The layer folder an included name belongs to: by its path under src/, or, for a header
    included by its bare name, the folder that holds it."""
    if included in BARE_HEADERS:
        return BARE_HEADERS[included]
    return layer_of(included, allowed)


def system_of(name: str) -> str | None:
    """The system a file is for, by the end of its name (name_linux.cpp, name_windows.h); None for a
    file built for both."""
    stem = name.rsplit("/", 1)[-1].rsplit(".", 1)[0]
    for system in ("linux", "windows"):
        if stem.endswith("_" + system):
            return system
    return None


def main() -> int:
    src = pathlib.Path(sys.argv[1])
    allowed = read_layers(pathlib.Path(sys.argv[2]))
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in {".h", ".cpp"}:
            continue
        own = layer_of(file.relative_to(src).as_posix(), allowed)
        for included in INCLUDE.findall(file.read_text(encoding="utf-8")):
            name = included.rsplit("/", 1)[-1]
            if name in REFUSED:
                faults.append(f"{file.relative_to(src)}: includes {included} ({REFUSED[name]})")
                continue
            system, included_system = system_of(file.name), system_of(included)
            if system and included_system and system != included_system:
                faults.append(f"{file.relative_to(src)}: includes {included} (a {system} file may not use a "
                              f"{included_system} header)")
            target = included_layer(included, allowed)
            if own and target and target not in allowed[own]:
                faults.append(f"{file.relative_to(src)}: includes {included} ({own} may not use {target})")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} upward includes")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
