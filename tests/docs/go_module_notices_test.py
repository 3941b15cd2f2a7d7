#!/usr/bin/env python3
"""tools/go_module_notices.py on small engines made here, whose modules are local directories
(replace directives), so that nothing is fetched: which modules are listed, which licence files
are found, a module without one, and --update keeping the part above the Go heading.

Arguments: the script, the go command."""
import os
import pathlib
import subprocess
import sys
import tempfile

SCRIPT, GO = os.path.abspath(sys.argv[1]), sys.argv[2]

MIT = "Permission is hereby granted, free of charge, to any person obtaining a copy"
BSD3 = "Redistribution and use in source and binary forms, with or without\nmodification... Neither the name of"
APACHE = "Apache License\nVersion 2.0, January 2004"

# Each case: the modules (licence files by name), what the engine imports, and the outcome.
# "main" imports are in every build; "windows" ones only in the Windows build; "qrreader" ones only
# with that build tag.
CASES = [
    {
        "name": "listed: imported modules with their licence files; not listed: the main module, a required module no package of which is imported",
        "modules": {
            "example.com/mit": {"LICENSE": MIT},
            "example.com/bsd": {"COPYING": BSD3},
            "example.com/apache": {"LICENSE.txt": APACHE, "NOTICE": "Example Apache notice"},
            "example.com/lowercase": {"license.md": MIT},
            "example.com/unused": {"LICENSE": MIT},
            "example.com/windowsonly": {"LICENSE": MIT},
            "example.com/qrreaderonly": {"LICENSE": MIT},
        },
        "imports": {"main": ["example.com/mit/sub", "example.com/bsd", "example.com/apache", "example.com/lowercase"],
                    "windows": ["example.com/windowsonly"], "qrreader": ["example.com/qrreaderonly"]},
        "listed": {"example.com/mit": "MIT", "example.com/bsd": "BSD-3-Clause", "example.com/apache": "Apache-2.0",
                   "example.com/lowercase": "MIT", "example.com/windowsonly": "MIT", "example.com/qrreaderonly": "MIT"},
        "texts": [MIT, BSD3, APACHE, "Example Apache notice"],
    },
    {
        "name": "a module without a licence file fails the run, named",
        "modules": {"example.com/mit": {"LICENSE": MIT}, "example.com/bare": {"README": "no licence here"},
                    "example.com/licenseless": {"LICENSES_DIR_ONLY/LICENSE": MIT}},
        "imports": {"main": ["example.com/mit", "example.com/bare", "example.com/licenseless"]},
        "fails_naming": ["example.com/bare", "example.com/licenseless"],
    },
]


def write(path: pathlib.Path, text: str) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def make_engine(root: pathlib.Path, case: dict) -> pathlib.Path:
    engine = root / "engine"
    requires, replaces = [], []
    for module, files in case["modules"].items():
        name = module.split("/")[-1]
        directory = root / "mods" / name
        write(directory / "go.mod", f"module {module}\n\ngo 1.21\n")
        write(directory / f"{name}.go", f"package {name}\n\nconst Name = \"{name}\"\n")
        write(directory / "sub" / "sub.go", "package sub\n\nconst Name = \"sub\"\n")
        for file, text in files.items():
            write(directory / file, text + "\n")
        requires.append(f"\t{module} v1.2.3")
        replaces.append(f"replace {module} => ../mods/{name}")
    write(engine / "go.mod", "module example.com/engine\n\ngo 1.21\n\nrequire (\n" + "\n".join(requires) + "\n)\n\n"
          + "\n".join(replaces) + "\n")
    for build, imports in case["imports"].items():
        tag = "" if build == "main" else f"//go:build {build}\n\n"
        lines = "".join(f"\t_ \"{i}\"\n" for i in imports)
        write(engine / f"{build}_imports.go", f"{tag}package engine\n\nimport (\n{lines})\n")
    return engine


def goroot_with_licence(root: pathlib.Path) -> dict:
    """Debian's Go keeps its licence out of GOROOT (in its package's copyright file); the toolchain
    the engine is built with has it. With a Go of the first kind, the test lends it a GOROOT of
    links to the real one plus a licence file, so that the standard library's entry can be checked."""
    goroot = pathlib.Path(subprocess.run([GO, "env", "GOROOT"], capture_output=True, text=True,
                                         env=dict(os.environ, GOTOOLCHAIN="local")).stdout.strip())
    if (goroot / "LICENSE").is_file():
        return {}
    lent = root / "goroot"
    lent.mkdir()
    for entry in goroot.iterdir():
        (lent / entry.name).symlink_to(entry)
    write(lent / "LICENSE", "Redistribution and use in source and binary forms, with or without modification, are "
          "permitted. Neither the name of the authors may be used to endorse products.")
    return {"GOROOT": str(lent)}


def run(engine: pathlib.Path, root: pathlib.Path, *args: str) -> subprocess.CompletedProcess:
    if str(root) not in LENT_GOROOT:
        LENT_GOROOT[str(root)] = goroot_with_licence(root)
    env = dict(os.environ, GO=GO, GOFLAGS="-mod=mod", GOPROXY="off", GOTOOLCHAIN="local",
               GOMODCACHE=str(root / "modcache"), GOCACHE=str(root / "gocache"), GOPATH=str(root / "gopath"),
               **LENT_GOROOT.get(str(root), {}))
    return subprocess.run([sys.executable, SCRIPT, *args], cwd=engine, env=env, capture_output=True, text=True)


LENT_GOROOT: dict = {}


def entries(part: str) -> dict:
    """Module path -> its licence summary, from the printed part."""
    found, lines = {}, part.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("License:"):
            found[lines[i - 3]] = line.split(":", 1)[1].strip()
    return found


def check_case(case: dict) -> list[str]:
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        engine = make_engine(root, case)
        result = run(engine, root)
        if "fails_naming" in case:
            if result.returncode == 0:
                faults.append("succeeded")
            faults += [f"error does not name {m}: {result.stderr!r}" for m in case["fails_naming"] if m not in result.stderr]
            return faults
        if result.returncode != 0:
            return [f"failed: {result.stderr}"]
        listed = entries(result.stdout)
        standard = listed.pop("Go standard library and runtime", None)
        if standard != "BSD-3-Clause":
            faults.append(f"the Go standard library's entry: {standard!r}")
        if listed != case["listed"]:
            faults.append(f"listed {listed}, expected {case['listed']}")
        if result.stdout.count("Version:       v1.2.3") != len(case["listed"]):
            faults.append("not every module shows its required version")
        faults += [f"licence text missing: {t!r}" for t in case["texts"] if t not in result.stdout]
    return faults


def check_update() -> list[str]:
    """--update keeps everything above the Go heading and replaces the rest; a file without the
    heading is refused, unchanged."""
    faults = []
    case = CASES[0]
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        engine = make_engine(root, case)
        notices = root / "NOTICES"
        above = "Notices\n\nPART 1\nC library text\n\n"
        write(notices, above + "=" * 78 + "\nPART 2: GO (THE WEBRTC ENGINE)\n" + "=" * 78 + "\nstale module v0.0.1\n")
        result = run(engine, root, "--update", str(notices))
        text = notices.read_text(encoding="utf-8")
        if result.returncode != 0:
            faults.append(f"--update failed: {result.stderr}")
        if not text.startswith(above + "=" * 78 + "\nPART 2: GO (THE WEBRTC ENGINE)\n"):
            faults.append("--update changed the part above the Go heading")
        if "stale module" in text or "example.com/mit" not in text or text.count("PART 2: GO") != 1:
            faults.append("--update did not replace the Go part")
        headless = root / "HEADLESS"
        write(headless, "no Go part here\n")
        result = run(engine, root, "--update", str(headless))
        if result.returncode == 0 or headless.read_text(encoding="utf-8") != "no Go part here\n":
            faults.append("--update on a file without the Go heading did not fail, or changed it")
    return faults


def main() -> int:
    failed = False
    for name, faults in [(c["name"], check_case(c)) for c in CASES] + [("--update", check_update())]:
        print(("FAIL " if faults else "ok   ") + name)
        for fault in faults:
            print("     " + fault)
        failed |= bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
