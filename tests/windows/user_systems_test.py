#!/usr/bin/python3
"""The Windows program under wine, set up the way users' Windows systems differ from wine's default
prefix.

    user_systems_test.py CASE --program EXE [--version X.Y.Z --license FILE]

media_foundation  Media Foundation's DLLs disabled (Windows N and KN, Windows Server): scan-intercom
                  ends after its start lines with one error that names Media Foundation. (Every
                  other role's output is windows_same_output_without_media_foundation's.)
locales           French, German and Japanese systems (LANG and LC_ALL, locales compiled by
                  localedef into the test's own folder): every error line is UTF-8 and ends with the
                  Windows error number, for a folder given as the file, a missing file and a
                  Contacts that is a file; the wording is the system's own (not English).
console           standard input a terminal, so that wine gives the program a console: a path with
                  letters beyond ASCII typed at the prompt reaches the file.
console_screen    standard output and error a console of the program's own whose code pages are 850
                  (--console-screen, a helper that makes it and reads its screen back; wine's
                  console host needs a desktop, on Xvfb): a seat id,
                  STUN host and store path with letters beyond ASCII, CJK and an emoji show on the
                  screen as they are, the error line naming that path too, and the console's code
                  pages are still 850 afterwards; the same run with pipes writes the same lines.
long_paths        LOCALAPPDATA longer than 260 characters: accept stores the contact there and
                  prints its path.
resources         the exe's manifest (asInvoker, Windows 10 and 11, longPathAware) and version
                  information (the project's version, LICENSE's copyright line), and no Media
                  Foundation DLL among its load-time imports (read with pefile; no wine).
planted_dlls      the exe in a shared folder (a Downloads folder) beside files named bcrypt.dll,
                  CRYPT32.dll and IPHLPAPI.DLL (--planted-dll, a DLL that marks its loading), with
                  wine told to take such files first, as Windows does for DLLs that are not
                  KnownDLLs: introduction and offer give what they give without the files, wine's
                  trace shows each of the three loaded from the system folder and never from the
                  exe's, and no file was marked.
system_trust      TAVRIN_CA_FILE empty, a service by IP address: its self-signed certificate is
                  refused, then accepted once it is in the user's root certificate store (as an
                  organisation deploys its own root).

Each case works in its own copy of the prefix WINEPREFIX names, with that copy's own wine server.
"""

import argparse
import hashlib
import json
import os
import pty
import re
import shutil
import ssl
import struct
import subprocess
import sys
import termios
import threading
import time
import xml.etree.ElementTree as ElementTree

from windows_support import (HERE, ISSUED, LocalAuthority, Checks, run_in_prefix_copy, status_lines, write_seat,
                             without_wine_notes, VirtualScreen)
import make_fixtures  # windows_support makes it importable

OS_ERROR = re.compile(r"^Error: (.+) \(os error (\d+)\)\n$")
STUN = {"TAVRIN_STUN_HOST": "127.0.0.1"}
WITHOUT_MEDIA_FOUNDATION = "mfplat,mf,mfreadwrite=d"


def fixtures_in(work):
    folder = os.path.join(work, "fixtures")
    make_fixtures.main(folder)
    with open(os.path.join(folder, "keys.json")) as f:
        key = json.load(f)["base64"]["authority"]
    return folder, dict(STUN, TAVRIN_INTRODUCTION_PUBLIC_KEY=key)


def run_bytes(prefix, command, env=None, stdin=subprocess.DEVNULL):
    """Exit status, standard output and standard error as bytes (their encoding is under test)."""
    process = subprocess.Popen(["sh", os.path.join(HERE, "wine_run.sh")] + command, env=dict(prefix.env, **(env or {})),
                               stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = process.communicate(timeout=180)
    return process.returncode, out, err


def test_media_foundation(prefix, args, checks, work):
    write_seat(prefix.unix_path(prefix.local_app_data()))
    env = dict(STUN, TAVRIN_WINE_DLL_OVERRIDES=WITHOUT_MEDIA_FOUNDATION)
    code, out, err = prefix.run([args.program, "scan-intercom"], env)
    checks.expect("scan-intercom: exit status 1", code == 1, (code, out, err))
    checks.expect("scan-intercom: the start lines and nothing after",
                  status_lines(out) == [("SCAN_INTERCOM", "START"), ("CAMERA_QR_SCAN", "START")], out)
    checks.expect("scan-intercom: one error line naming Media Foundation",
                  re.fullmatch(r"Error: Media Foundation is not available on this system \([^\n]*\)\n", err), err)
    code, out, err = prefix.run([args.program, "present"], env)
    checks.expect("another role starts: present's own argument error",
                  code == 1 and "INTRODUCTION_FILE_REQUIRED" in err and "ROLE=present" not in out, (code, out, err))


LOCALES = ["fr_FR", "de_DE", "ja_JP"]


def compiled_locales(work):
    """LOCPATH with each locale compiled from the system's locale sources (Debian's locales)."""
    folder = os.path.join(work, "locales")
    os.makedirs(folder)
    for name in LOCALES:
        subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(folder, name + ".UTF-8")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return folder


def test_locales(prefix, args, checks, work):
    fixtures, env = fixtures_in(work)
    store = prefix.unix_path(prefix.local_app_data())
    locpath = compiled_locales(work)
    contacts = os.path.join(store, "Tavrin", "Contacts")
    cases = [
        ("a folder given as the file", ["present", fixtures + "/"], 5, False),
        ("a missing file", ["present", os.path.join(fixtures, "absent.json")], 2, False),
        ("Contacts is a file", ["accept", os.path.join(fixtures, "valid.json")], 267, True),
    ]

    def error_texts(language):
        texts = []
        for name, arguments, number, contacts_file in cases:
            shutil.rmtree(os.path.join(store, "Tavrin"), ignore_errors=True)
            write_seat(store)
            if contacts_file:
                with open(contacts, "w") as f:
                    f.write("not a folder")
            settings = dict(env, LOCPATH=locpath, LANG=language, LC_ALL=language) if language else env
            code, _, err = run_bytes(prefix, [args.program] + arguments, settings)
            label = "%s, %s" % (language or "default", name)
            try:
                text = err.decode("utf-8")
            except UnicodeDecodeError:
                checks.expect(label + ": the error line is UTF-8", False, err)
                texts.append(None)
                continue
            # Wine's own client sometimes reports on the way out (on a loaded machine); not the program's.
            text = without_wine_notes(text)
            found = OS_ERROR.match(text)
            checks.expect(label + ": exit 1, UTF-8, os error %d" % number,
                          code == 1 and found and int(found.group(2)) == number, (code, text))
            texts.append(found.group(1) if found else None)
        return texts

    english = error_texts(None)
    for name in LOCALES:
        texts = error_texts(name + ".UTF-8")
        checks.expect("%s: the system's own words, not the default's" % name,
                      any(t is not None and t != e for t, e in zip(texts, english)), (texts, english))


def test_console(prefix, args, checks, work):
    folder = "C:\\t\\Zo\u00eb \u4e2d \u0160"
    offer = prefix.unix_path(folder + "\\k2d-offer.json")
    os.makedirs(os.path.dirname(offer))
    with open(offer, "w") as f:
        f.write("offer, please")
    typed = folder + "\\k2d-offer.json"
    # A terminal as standard input: wine gives the program a console that reads from it (decoding
    # what is typed by the terminal's locale), once the console has put the terminal in raw mode.
    # Typed before that, the terminal's own line discipline would turn the Enter into a line feed,
    # which the console does not take as Enter. Standard output and error stay pipes.
    controller, terminal = pty.openpty()
    process = subprocess.Popen(["sh", os.path.join(HERE, "wine_run.sh"), args.program, "answer"],
                               env=dict(prefix.env, LANG="C.UTF-8", LC_ALL="C.UTF-8", **STUN), stdin=terminal,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    echoed = threading.Thread(target=drain, args=(controller,), daemon=True)
    echoed.start()
    out = b""
    while b"ENTER OFFER JSON PATH:" not in out:
        piece = process.stdout.read1(4096)
        if not piece:
            break
        out += piece
    raw = wait_for_raw_mode(terminal, process)
    os.close(terminal)
    if raw:
        os.write(controller, (typed + "\r").encode("utf-8"))
    else:
        process.kill()
    rest, err = process.communicate(timeout=180)
    out += rest
    os.close(controller)
    checks.expect("the console took the terminal", raw)
    text = err.decode("utf-8", "replace")
    checks.expect("the prompt was shown", b"ENTER OFFER JSON PATH:" in out, out)
    checks.expect("the typed path reached the file: its JSON error, not a file system error",
                  process.returncode == 1 and text.startswith("Error: ") and "os error" not in text, text)


def test_console_screen(prefix, args, checks, work):
    # Wine's console host draws in a window: the prefix's server runs on a virtual screen.
    with VirtualScreen() as screen:
        prefix.restart(screen.display)
        console_screen_runs(prefix, args, checks, work, screen.display)


def console_screen_runs(prefix, args, checks, work, display):
    fixtures, env = fixtures_in(work)
    beyond_ascii = "Zo\u00eb \u65e5\u672c \U0001F600"
    local = "C:\\t\\" + beyond_ascii
    store = prefix.unix_path(local)
    os.makedirs(os.path.join(store, "Tavrin"))
    prefix.reg_add("HKCU\\Volatile Environment", "LOCALAPPDATA", local)
    env = dict(env, TAVRIN_STUN_HOST="st\u00fcn." + beyond_ascii)
    seat_file = os.path.join(store, "Tavrin", "seat.json")
    screen_file = os.path.join(work, "screen.txt")

    def windows_path(path):
        return prefix.run(["winepath", "-w", path])[1].strip()

    program, introduction = windows_path(args.program), windows_path(os.path.join(fixtures, "valid.json"))

    def on_screen(role):
        """Exit status, the console's code pages and the screen's rows, for one run in a console."""
        if os.path.exists(screen_file):
            os.remove(screen_file)
        code, out, err = prefix.run([args.console_screen, windows_path(screen_file), program, role, introduction], env,
                                    display)
        if code != 0 or not os.path.exists(screen_file):
            checks.expect("the console helper ran", False, (code, out, err))
            return None, None, []
        with open(screen_file, encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
        return int(lines[0].split()[1]), lines[1], lines[2:]

    with open(seat_file, "w", encoding="utf-8") as f:
        f.write(json.dumps({"seat_id": beyond_ascii}, ensure_ascii=False))
    code, pages, rows = on_screen("accept")
    checks.expect("accept in a console: exit 0", code == 0, (code, rows))
    checks.expect("the console's code pages are left as they were", pages == "code pages 850 850", pages)
    for line in ("STUN_SERVER=%s:19302" % env["TAVRIN_STUN_HOST"], "LOCAL_SEAT_ID=" + beyond_ascii):
        checks.expect("on the screen: " + line, line in rows, rows)
    checks.expect("on the screen: the contact's path under the store",
                  any(r.startswith("RELATIONSHIP_PATH=" + local + "\\Tavrin\\Contacts\\") for r in rows), rows)

    # The error line, written to the console as the status lines are; and the same run with pipes.
    with open(seat_file, "wb") as f:
        f.write(b"\xff\xfe" + '{"seat_id":"a"}'.encode("utf-16-le"))
    code, pages, rows = on_screen("accept")
    wrong = 'Error: Custom { kind: Other, error: "LOCAL_SEAT_FILE_WRONG_ENCODING:%s\\\\Tavrin\\\\seat.json:UTF-16LE" }' % (
        local.replace("\\", "\\\\"))
    checks.expect("accept in a console: exit 1, the error line on the screen naming the store's path",
                  code == 1 and rows and rows[-1] == wrong, (code, rows, wrong))
    checks.expect("the console's code pages are still 850", pages == "code pages 850 850", pages)
    piped = run_bytes(prefix, [args.program, "accept", introduction], env)
    text = without_wine_notes(piped[1] + piped[2]).decode("utf-8", "replace")
    checks.expect("the same run with pipes writes the same lines, in UTF-8",
                  piped[0] == 1 and text.split("\n")[:-1] == rows, (piped, rows))


def drain(descriptor):
    """Reads what the terminal echoes until it closes, so that it never fills."""
    while True:
        try:
            if not os.read(descriptor, 4096):
                return
        except OSError:
            return


def wait_for_raw_mode(terminal, process):
    """Waits until the console has switched the terminal out of line mode, or the program ended."""
    while termios.tcgetattr(terminal)[3] & termios.ICANON:
        if process.poll() is not None:
            return False
        time.sleep(0.1)
    return True


def test_long_paths(prefix, args, checks, work):
    fixtures, env = fixtures_in(work)
    local = "C:\\t\\" + "\\".join("long-folder-%02d-" % i + "x" * 40 for i in range(6))
    assert len(local) > 260
    store = prefix.unix_path(local)
    write_seat(store)
    prefix.reg_add("HKCU\\Volatile Environment", "LOCALAPPDATA", local)
    code, out, err = prefix.run([args.program, "accept", os.path.join(fixtures, "valid.json")], env)
    lines = dict(status_lines(out))
    written = lines.get("RELATIONSHIP_PATH", "")
    checks.expect("accept under a %d-character LOCALAPPDATA: exit 0" % len(local), code == 0, (code, out, err))
    checks.expect("the contact's path printed whole", written.startswith(local + "\\Tavrin\\Contacts\\"), written)
    checks.expect("the contact stored there", written and os.path.isfile(prefix.unix_path(written)), written)


def test_resources(args, checks):
    import pefile

    pe = pefile.PE(args.program)
    resources = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    manifests = [entry for kind in resources if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]
                 for entry in kind.directory.entries]
    checks.expect("one manifest, as resource 1", [m.id for m in manifests] == [1], [m.id for m in manifests])
    if manifests:
        data = manifests[0].directory.entries[0].data.struct
        root = ElementTree.fromstring(pe.get_data(data.OffsetToData, data.Size))
        every = list(root.iter())

        def named(tag):
            return [e for e in every if e.tag.endswith("}" + tag)]

        levels = [e.get("level") for e in named("requestedExecutionLevel")]
        checks.expect("manifest: asInvoker", levels == ["asInvoker"], levels)
        checks.expect("manifest: Windows 10 and 11",
                      [e.get("Id") for e in named("supportedOS")] == ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"])
        checks.expect("manifest: longPathAware", [e.text for e in named("longPathAware")] == ["true"])

    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    with open(args.license) as f:
        copyright_line = next(line.strip() for line in f if line.startswith("Copyright "))
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    major, minor, patch = (int(n) for n in args.version.split("."))
    checks.expect("version: file and product version %s" % args.version,
                  strings.get("FileVersion") == args.version and strings.get("ProductVersion") == args.version and
                  fixed is not None and
                  (fixed.FileVersionMS, fixed.FileVersionLS) == (major << 16 | minor, patch << 16),
                  strings)
    checks.expect("version: product name, description", strings.get("ProductName") == "tavrin-m47-k2d-e" and
                  strings.get("FileDescription"), strings)
    checks.expect("version: LICENSE's copyright line", strings.get("LegalCopyright") == copyright_line, strings)

    imported = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    print("load-time imports: " + " ".join(imported))
    checks.expect("no Media Foundation DLL among the load-time imports",
                  not {"mf.dll", "mfplat.dll", "mfreadwrite.dll"} & set(imported), imported)


# Windows looks for a DLL that is not a KnownDLL in the exe's folder first; wine takes its own
# built-in DLL unless told to take a file first, as this override does.
PLANTED = ["bcrypt.dll", "CRYPT32.dll", "IPHLPAPI.DLL"]
FILES_FIRST = "bcrypt,crypt32,iphlpapi=n,b"
LOADED = re.compile(r'^[0-9a-f]+:trace:loaddll:build_module Loaded L"([^"]+)"', re.M)
TRACE = re.compile(r"^[0-9a-f]+:trace:loaddll:[^\n]*\n", re.M)
SYSTEM_FOLDER = "c:\\windows\\system32"


def service_by_ip(authority, name):
    return {"TAVRIN_INTRODUCTION_SERVICE_URL": "https://127.0.0.1:%d/fixed-id/%s/at/%d" % (authority["port"], name, ISSUED),
            "TAVRIN_INTRODUCTION_PUBLIC_KEY": authority["public_key"]}


def test_planted_dlls(prefix, args, checks, work):
    folder = os.path.join(work, "Downloads")
    os.makedirs(folder)
    program = shutil.copy(args.program, folder)
    store = prefix.unix_path(prefix.local_app_data())

    def run_roles(label, authority):
        """Each role's exit status, output and error line, and the DLLs wine's trace saw loaded."""
        service = dict(STUN, TAVRIN_CA_FILE=authority["ca_file"], **service_by_ip(authority, "intro-planted"))
        results = {}
        # introduction: TLS (CRYPT32); offer: the network adapters (IPHLPAPI); both: the stack
        # protector's guard at start-up, through rsaenh.dll (bcrypt under wine).
        for role, env in (("introduction", service), ("offer", STUN)):
            shutil.rmtree(os.path.join(store, "Tavrin"), ignore_errors=True)
            write_seat(store)
            cwd = os.path.join(work, label + "-" + role)
            os.makedirs(cwd)
            code, out, err = prefix.run([program, role], dict(env, TAVRIN_WINE_DLL_OVERRIDES=FILES_FIRST,
                                                              TAVRIN_WINE_DEBUG="+loaddll"), cwd=cwd)
            loaded = [path.replace("\\\\", "\\").lower() for path in LOADED.findall(err)]
            results[role] = ((code, out, without_wine_notes(TRACE.sub("", err))), loaded)
        return results

    with LocalAuthority(os.path.join(work, "authority")) as authority:
        alone = run_roles("alone", authority)
        for name in PLANTED:
            shutil.copy(args.planted_dll, os.path.join(folder, name))
        planted = run_roles("planted", authority)
    loaded = [path for role in planted for path in planted[role][1]]
    for role in planted:
        checks.expect(role + ": the same output with the files beside the exe", planted[role][0] == alone[role][0],
                      (alone[role][0], planted[role][0]))
    for name in PLANTED:
        places = sorted({path.rpartition("\\")[0] for path in loaded if path.rpartition("\\")[2] == name.lower()})
        checks.expect(name + ": loaded, from the system folder only", places == [SYSTEM_FOLDER], places)
    marked = [n for n in os.listdir(folder) if n.endswith(".loaded")]
    checks.expect("no file beside the exe was loaded", not marked, marked)


def test_system_trust(prefix, args, checks, work):
    write_seat(prefix.unix_path(prefix.local_app_data()))
    with LocalAuthority(os.path.join(work, "authority")) as authority:
        env = dict(STUN, TAVRIN_CA_FILE="", **service_by_ip(authority, "intro-system-trust"))
        code, out, err = prefix.run([args.program, "introduction"], env)
        checks.expect("not in the root store: the certificate is refused", code == 1 and err ==
                      "Error: SSL peer certificate or SSH remote key was not OK: SSL certificate problem: "
                      "self-signed certificate\n", (code, err))
        with open(authority["ca_file"]) as f:
            der = ssl.PEM_cert_to_DER_cert(f.read())
        # A certificate store entry as Windows keeps it: the certificate element (32), its encoding
        # (1, X.509 ASN.1) and its length, then the certificate, under its SHA-1 thumbprint.
        blob = struct.pack("<III", 32, 1, len(der)) + der
        prefix.reg_add("HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" +
                       hashlib.sha1(der).hexdigest().upper(), "Blob", blob.hex(), kind="REG_BINARY")
        code, out, err = prefix.run([args.program, "introduction"], env)
        checks.expect("in the user's root store: the introduction is stored", code == 0 and
                      ("SIGNED_INTRODUCTION_PERSISTED", "PASS") in status_lines(out), (code, out, err))


TESTS = {"media_foundation": test_media_foundation, "locales": test_locales, "console": test_console,
         "console_screen": test_console_screen,
         "long_paths": test_long_paths, "planted_dlls": test_planted_dlls, "system_trust": test_system_trust}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(TESTS) + ["resources"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--version")
    parser.add_argument("--license")
    parser.add_argument("--planted-dll")
    parser.add_argument("--console-screen")
    args = parser.parse_args()
    checks = Checks()
    if args.case == "resources":
        test_resources(args, checks)
    else:
        run_in_prefix_copy(TESTS[args.case], args, checks, "tavrin-user-systems-")
    print("%d failed" % checks.failures)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
