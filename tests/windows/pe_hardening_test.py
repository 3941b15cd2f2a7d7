#!/usr/bin/env python3
"""pe_hardening_test.py PROGRAM.exe: the Windows program's hardening, read from the file itself.

The PE optional header's DllCharacteristics must have HIGH_ENTROPY_VA (0x0020), DYNAMIC_BASE
(0x0040, ASLR) and NX_COMPAT (0x0100): 0x0160 together. The stack protector is GCC's libssp,
linked in statically; the message of its __stack_chk_fail is in the program when any function
calls it (the program's own code, compiled with -fstack-protector-strong, does).

bcrypt, CRYPT32 and IPHLPAPI, system DLLs that are not KnownDLLs, must not be imported at load
time, when Windows would look for them beside the exe first: the program delay-loads them
(cmake/windows_delay_load.cmake). The import table is read with pefile. (GNU ld leaves the
delay-import directory empty; tests/windows/user_systems_test.py, planted_dlls, shows where the
delay-loaded DLLs come from.)
"""
import struct
import sys

import pefile

REQUIRED = {0x0020: "HIGH_ENTROPY_VA", 0x0040: "DYNAMIC_BASE", 0x0100: "NX_COMPAT"}
PE32_PLUS = 0x20B
STACK_PROTECTOR_MESSAGE = b"*** stack smashing detected ***"
DELAY_LOADED = {"bcrypt.dll", "crypt32.dll", "iphlpapi.dll"}


def dll_characteristics(image: bytes) -> int:
    if image[:2] != b"MZ":
        raise ValueError("no MZ header")
    (pe_offset,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    optional = pe_offset + 4 + 20  # the signature, then the COFF file header
    (magic,) = struct.unpack_from("<H", image, optional)
    if magic != PE32_PLUS:
        raise ValueError(f"optional header magic {magic:#x}, not PE32+")
    (value,) = struct.unpack_from("<H", image, optional + 70)
    return value


def imported_dlls(path: str) -> set:
    """The names of the DLLs imported at load time, lower-cased."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    return {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}


def main() -> int:
    image = open(sys.argv[1], "rb").read()
    value = dll_characteristics(image)
    print(f"DllCharacteristics {value:#06x}")
    failed = False
    for bit, name in REQUIRED.items():
        if not value & bit:
            print(f"missing {name} ({bit:#06x})")
            failed = True
    if STACK_PROTECTOR_MESSAGE in image:
        print("stack protector: libssp's __stack_chk_fail linked in")
    else:
        print("stack protector: no __stack_chk_fail in the program")
        failed = True
    load_time = imported_dlls(sys.argv[1])
    print("load-time imports: " + " ".join(sorted(load_time)))
    for name in sorted(DELAY_LOADED & load_time):
        print(f"{name} is imported at load time")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
