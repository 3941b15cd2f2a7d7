#!/usr/bin/env python3
"""The engine's hand-written header against the one cgo generates for the archive: both declare the
same functions, each with the same number of parameters. The QR reader's functions (tavrin_qr_*)
are in the archive only when it was built with the build tag qrreader.

    engine_header_test.py HAND_HEADER GENERATED_HEADER qrreader|noqrreader
"""
import re
import sys

COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
# A prototype: a return type, the function's name, its parameters, a semicolon (no body).
PROTOTYPE = re.compile(r"(?:^|[;}\n])\s*(?:extern\s+)?[A-Za-z_][\w\s]*?[\s*]+(tavrin_\w+)\s*\(([^()]*)\)\s*;")


def functions(text: str) -> dict[str, int]:
    """Each declared tavrin_ function and its number of parameters."""
    found = {}
    for name, parameters in PROTOTYPE.findall(COMMENT.sub(" ", text)):
        parameters = parameters.strip()
        found[name] = 0 if parameters in ("", "void") else parameters.count(",") + 1
    return found


def main() -> int:
    hand_path, generated_path, tag = sys.argv[1:4]
    with open(hand_path, encoding="utf-8") as f:
        hand = functions(f.read())
    with open(generated_path, encoding="utf-8") as f:
        generated = functions(f.read())
    if tag != "qrreader":
        hand = {name: n for name, n in hand.items() if not name.startswith("tavrin_qr_")}
    faults = []
    for name in sorted(hand.keys() - generated.keys()):
        faults.append(f"{name}: declared in {hand_path}, not exported by the engine")
    for name in sorted(generated.keys() - hand.keys()):
        faults.append(f"{name}: exported by the engine, not declared in {hand_path}")
    for name in sorted(hand.keys() & generated.keys()):
        if hand[name] != generated[name]:
            faults.append(f"{name}: {hand[name]} parameters in {hand_path}, {generated[name]} exported")
    for fault in faults:
        print(fault)
    print(f"{len(hand)} functions declared, {len(generated)} exported, {len(faults)} differences")
    return 1 if faults or not hand else 0


if __name__ == "__main__":
    sys.exit(main())
