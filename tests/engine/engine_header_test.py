#!/usr/bin/env python3
"""The engine's hand-written header against the one cgo generates for the archive: both declare the
same functions, each with the same return type and the same parameter types, in order. cgo writes
no const and its own parameter names, so const and the names are left out of the comparison; a
const pointer in the hand-written header is a promise of the Go code that this test cannot see.
The QR reader's functions (tavrin_qr_*) are in the archive only when it was built with the build
tag qrreader.

    engine_header_test.py HAND_HEADER GENERATED_HEADER qrreader|noqrreader
"""
import re
import sys

COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
# A prototype: a return type, the function's name, its parameters, a semicolon (no body).
PROTOTYPE = re.compile(r"(?:^|[;}\n])\s*(?:extern\s+)?([A-Za-z_][\w\s]*?[\s*]+)(tavrin_\w+)\s*\(([^()]*)\)\s*;")
# A named parameter: its type, then the name (after a space or a star).
NAMED = re.compile(r"^(.*[\s*])[A-Za-z_]\w*$")


def type_text(declaration: str) -> str:
    """A type as written, without const and with one spelling of its spaces: `const uint8_t *`
    and `uint8_t*` are both `uint8_t*`."""
    words = [w for w in re.split(r"(\*)|\s+", declaration) if w and w != "const"]
    text = " ".join(words)
    return re.sub(r"\s*\*", "*", text).strip()


def parameter_type(parameter: str) -> str:
    parameter = parameter.strip()
    named = NAMED.match(parameter)
    # A lone word is a type without a name ("uint64_t"); anything longer ends in the name.
    return type_text(named.group(1) if named and named.group(1).strip() else parameter)


def functions(text: str) -> dict[str, tuple[str, tuple[str, ...]]]:
    """Each declared tavrin_ function: its return type and its parameters' types."""
    found = {}
    for returns, name, parameters in PROTOTYPE.findall(COMMENT.sub(" ", text)):
        parameters = parameters.strip()
        types = () if parameters in ("", "void") else tuple(parameter_type(p) for p in parameters.split(","))
        found[name] = (type_text(returns), types)
    return found


def signature(name: str, declared: tuple[str, tuple[str, ...]]) -> str:
    returns, parameters = declared
    return f"{returns} {name}({', '.join(parameters)})"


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
        if len(hand[name][1]) != len(generated[name][1]):
            faults.append(f"{name}: {len(hand[name][1])} parameters in {hand_path}, "
                          f"{len(generated[name][1])} exported")
        elif hand[name] != generated[name]:
            faults.append(f"{name}: declared {signature(name, hand[name])}, "
                          f"exported {signature(name, generated[name])}")
    for fault in faults:
        print(fault)
    print(f"{len(hand)} functions declared, {len(generated)} exported, {len(faults)} differences")
    return 1 if faults or not hand else 0


if __name__ == "__main__":
    sys.exit(main())
