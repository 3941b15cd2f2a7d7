#!/usr/bin/python3
"""The Windows program under wine prints what the Linux program prints, on the same inputs.

    same_output_test.py LINUX_PROGRAM WINDOWS_PROGRAM [--only NAME...]

Every case runs both programs with the same arguments, standard input and settings, each with a
fresh local store holding the seat "seat-a", and compares standard output, standard error, the exit
status and the files written, byte for byte. Two things may differ and are put in a common form
first: the local store's folder (wine's profile folder against a temporary one; its separators, also
as an error code shows them, doubled), the time a contact was accepted at, and the text of an error
the operating system reports (cases that expect one name the Windows error number it must carry).
Standard error must be UTF-8 on both, whatever the files read held. WINEPREFIX names the prefix to run in; wine sets LOCALAPPDATA from it.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from windows_support import SOURCE, WINE_RUN, SEAT, ISSUED, without_wine_notes, LocalAuthority
import make_fixtures  # windows_support makes it importable

STORE = "<LOCALAPPDATA>"


class Case:
    """One run: arguments (FIXTURE/NAME is a signed fixture's path), standard input, settings
    (KEY/NAME is a key of the fixtures), and what else the store holds before it. seat: the seat
    file's bytes, True for SEAT in UTF-8, False for none. os_error: the Windows error number the
    error line must end with, where the two systems word it their own way."""

    def __init__(self, name, args, stdin=b"", env=None, seat=True, before=None, os_error=None, credential=None):
        self.name, self.args, self.stdin, self.env = name, args, stdin, env or {}
        self.seat, self.before, self.os_error = seat, before, os_error
        # The seat credential files the store holds: {file name in the store: enrolled seat's file}.
        self.credential = credential or {}


def cases(fixture_names):
    front = [
        Case("no_arguments", []),
        Case("leading_blank", [" offer"]),
        Case("unknown_word", ["call"]),
        Case("empty_word", [""]),
        Case("present_without_path", ["present"]),
        Case("decline_in_capitals_without_path", ["DECLINE"]),
        Case("accept_with_two_paths", ["accept", "a", "b"]),
        Case("scan_with_argument", ["scan-intercom", "x"]),
        Case("add_with_empty_argument", ["add-intercom", ""]),
        Case("introduction_with_argument", ["Introduction", "x"]),
        Case("stun_host_with_line_feed", [], env={"TAVRIN_STUN_HOST": "a\nROLE=forged"}),
        Case("introduction_without_service", ["introduction"], env={"TAVRIN_INTRODUCTION_SERVICE_URL": ""}),
    ]
    key = {"TAVRIN_INTRODUCTION_PUBLIC_KEY": "KEY/authority"}
    inbound = [Case("present_" + n, ["present", "FIXTURE/" + n], env=key) for n in fixture_names]
    inbound += [
        Case("accept_valid", ["accept", "FIXTURE/valid"], env=key),
        Case("accept_escapes", ["accept", "FIXTURE/escapes"], env=key),
        Case("accept_own_seat", ["accept", "FIXTURE/own_seat"], env=key),
        Case("accept_expired", ["accept", "FIXTURE/expired"], env=key),
        Case("accept_without_seat", ["accept", "FIXTURE/valid"], env=key, seat=False),
        Case("accept_again", ["accept", "FIXTURE/valid"], env=key, before=["accept", "FIXTURE/valid"], os_error=80),
        Case("decline_valid", ["decline", "FIXTURE/valid"], env=key),
        Case("decline_changed_issuer", ["decline", "FIXTURE/changed_alm_issuer_id"], env=key),
        Case("present_non_ascii_name", ["present", "FIXTURE/intro-\u00e9t\u00e9 \u2713"], env=key),
        Case("present_missing_file", ["present", "FIXTURE/absent"], env=key, os_error=2),
        Case("present_directory", ["present", "FIXTURE/"], env=key, os_error=5),
        Case("present_key_not_a_point", ["present", "FIXTURE/valid"], env={"TAVRIN_INTRODUCTION_PUBLIC_KEY":
                                                                           "KEY/not_a_point"}),
        Case("present_key_31_bytes", ["present", "FIXTURE/valid"], env={"TAVRIN_INTRODUCTION_PUBLIC_KEY": "KEY/short_31"}),
        Case("present_other_authority", ["present", "FIXTURE/valid"], env={"TAVRIN_INTRODUCTION_PUBLIC_KEY":
                                                                           "KEY/other_authority"}),
    ]
    # The answering side stops at the offer file: what the operator typed, and what it holds.
    answer = [
        Case("answer_no_input", ["answer"], os_error=3),
        Case("answer_blank_line", ["answer"], stdin=b"  \r\n", os_error=3),
        Case("answer_missing_offer", ["answer"], stdin=b"FIXTURE/absent\n", os_error=2),
        Case("answer_offer_not_json", ["answer"], stdin=b"FIXTURE/not_json\r\n"),
        Case("answer_offer_wrong_kind", ["answer"], stdin=b"FIXTURE/answer_kind\n"),
        Case("answer_offer_array", ["answer"], stdin=b"FIXTURE/array_one\n"),
        Case("answer_offer_without_media", ["answer"], stdin=b"FIXTURE/no_media\n"),
        Case("answer_nul_in_typed_path", ["answer"], stdin=b"FIXTURE/not_json\0junk\n"),
    ]
    # This seat's introduction from the local authority over HTTPS, by host name and by IP address
    # (its certificate names both). Fixed id and time: both programs get the same bytes.
    service = {"TAVRIN_INTRODUCTION_PUBLIC_KEY": "AUTHORITY/public_key", "TAVRIN_CA_FILE": "AUTHORITY/ca_file"}
    fixed = "SERVICE/fixed-id/intro-w-1/at/%d" % ISSUED
    by_ip = dict(service, TAVRIN_INTRODUCTION_SERVICE_URL="SERVICE_IP/fixed-id/intro-w-ip/at/%d" % ISSUED)
    # The CA file as operators get it wrong (missing, a folder, in quotation marks as Explorer's
    # "Copy as path" gives it), in a folder named beyond ASCII, and not given: the service's own
    # certificate is then checked against the system's roots, which do not hold it.
    trust = [
        Case("introduction_by_ip_address", ["introduction"], env=by_ip),
        Case("introduction_ca_file_missing", ["introduction"], env=dict(by_ip, TAVRIN_CA_FILE="FIXTURE/absent")),
        Case("introduction_ca_file_folder", ["introduction"], env=dict(by_ip, TAVRIN_CA_FILE="FIXTURE/")),
        Case("introduction_ca_file_quoted", ["introduction"], env=dict(by_ip, TAVRIN_CA_FILE='"AUTHORITY/ca_file"')),
        Case("introduction_ca_file_beyond_ascii", ["introduction"],
             env=dict(by_ip, TAVRIN_CA_FILE="AUTHORITY/ca_file_beyond_ascii")),
        Case("introduction_without_ca_file", ["introduction"], env=dict(by_ip, TAVRIN_CA_FILE="")),
    ]
    # A service that answers only seats presenting a certificate of its client CA naming them.
    enrolled = {"seat-cert.pem": "seat-a/seat-cert.pem", "seat-key.pem": "seat-a/seat-key.pem"}
    mtls = dict(TAVRIN_INTRODUCTION_PUBLIC_KEY="AUTHORITY/mtls_public_key", TAVRIN_CA_FILE="AUTHORITY/mtls_ca_file",
                TAVRIN_INTRODUCTION_SERVICE_URL="MTLS_IP/fixed-id/intro-w-mtls/at/%d" % ISSUED)
    trust += [
        Case("introduction_enrolled_seat", ["introduction"], env=mtls, credential=enrolled),
        Case("introduction_ed25519_seat", ["introduction"], env=mtls,
             credential={"seat-cert.pem": "seat-a-ed25519/seat-cert.pem", "seat-key.pem": "seat-a-ed25519/seat-key.pem"}),
        Case("introduction_seat_without_credential", ["introduction"], env=mtls),
        Case("introduction_other_seats_credential", ["introduction"], env=mtls,
             credential={"seat-cert.pem": "seat-b/seat-cert.pem", "seat-key.pem": "seat-b/seat-key.pem"}),
        Case("introduction_key_without_certificate", ["introduction"], env=mtls,
             credential={"seat-key.pem": "seat-a/seat-key.pem"}),
        Case("introduction_certificate_without_key", ["introduction"], env=mtls,
             credential={"seat-cert.pem": "seat-a/seat-cert.pem"}),
        Case("introduction_key_not_pem", ["introduction"], env=mtls,
             credential={"seat-cert.pem": "seat-a/seat-cert.pem", "seat-key.pem": "seat-a/seat.json"}),
    ]
    introduction = [
        Case("introduction_fetched", ["introduction"], env=dict(service, TAVRIN_INTRODUCTION_SERVICE_URL=fixed)),
        Case("introduction_pretty", ["introduction"],
             env=dict(service, TAVRIN_INTRODUCTION_SERVICE_URL=fixed + "/pretty")),
        Case("introduction_for_another_seat", ["introduction"],
             env=dict(service, TAVRIN_INTRODUCTION_SERVICE_URL=fixed + "/other-seat")),
        Case("introduction_unsafe_id", ["introduction"],
             env=dict(service, TAVRIN_INTRODUCTION_SERVICE_URL="SERVICE/unsafe-id/at/%d" % ISSUED)),
        Case("introduction_http_error", ["introduction"],
             env=dict(service, TAVRIN_INTRODUCTION_SERVICE_URL="SERVICE/status/503/busy%0Anow")),
        Case("introduction_without_seat", ["introduction"], seat=False,
             env=dict(service, TAVRIN_INTRODUCTION_SERVICE_URL=fixed)),
    ]
    # Ids that are names of devices on Windows: refused by both, not stored by one alone.
    introduction += [Case("introduction_device_name_" + name, ["introduction"],
                          env=dict(service, TAVRIN_INTRODUCTION_SERVICE_URL="SERVICE/fixed-id/%s/at/%d" % (name, ISSUED)))
                     for name in ("CON", "nul", "Com1", "LPT9")]
    # Files saved by Windows tools: in an ANSI code page (cp1252, GBK), in UTF-16 (PowerShell 5.1's
    # ">"), with a UTF-8 byte-order mark. The seat file names its encoding; the JSON readers' errors
    # show the bytes that are not UTF-8 as \xNN.
    seat_in = {"utf16le_mark": b"\xff\xfe" + SEAT.encode("utf-16-le"), "utf16le": SEAT.encode("utf-16-le"),
               "utf16be_mark": b"\xfe\xff" + SEAT.encode("utf-16-be"), "utf16be": SEAT.encode("utf-16-be"),
               "utf8_mark": b"\xef\xbb\xbf" + SEAT.encode(), "cp1252": SEAT.replace("seat-a", "Zo\u00eb").encode("cp1252"),
               "gbk": SEAT.replace("seat-a", "\u4e2d\u6587").encode("gbk")}
    encodings = [Case("accept_seat_" + name, ["accept", "FIXTURE/valid"], env=key, seat=seat)
                 for name, seat in seat_in.items()]
    encodings += [Case("present_" + name, ["present", "FIXTURE/" + name], env=key) for name in ENCODED_INTRODUCTIONS]
    encodings += [Case("answer_offer_" + name, ["answer"], stdin=b"FIXTURE/%s\n" % name.encode())
                  for name in ENCODED_OFFERS]
    return front + inbound + answer + introduction + trust + encodings


INTRODUCTION = '{"introduction":{"from_seat_id":"%s"}}'
OFFER = '{"type":"offer","sdp":"%s"}'
ENCODED_INTRODUCTIONS = {"encoded_introduction_cp1252": (INTRODUCTION % "Zo\u00eb").encode("cp1252"),
                         "encoded_introduction_gbk": (INTRODUCTION % "\u4e2d\u6587").encode("gbk"),
                         "encoded_introduction_utf16": b"\xff\xfe" + (INTRODUCTION % "a").encode("utf-16-le")}
ENCODED_OFFERS = {"encoded_offer_cp1252": (OFFER % "Zo\u00eb").encode("cp1252"),
                  "encoded_offer_gbk": (OFFER % "\u4e2d\u6587").encode("gbk"),
                  "encoded_offer_utf16": b"\xff\xfe" + (OFFER % "v=0").encode("utf-16-le")}


def write_extra_fixtures(directory):
    """Files for the cases beyond the signed ones."""
    shutil.copyfile(os.path.join(directory, "valid.json"), os.path.join(directory, "intro-\u00e9t\u00e9 \u2713.json"))
    extra = {
        "not_json": "offer, please",
        "answer_kind": json.dumps({"type": "answer", "sdp": "v=0\r\n"}),
        "array_one": json.dumps(["offer"]),
        "no_media": json.dumps({"type": "offer", "sdp": "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"}),
    }
    for name, text in extra.items():
        with open(os.path.join(directory, name + ".json"), "w", encoding="utf-8") as f:
            f.write(text)
    for name, data in dict(ENCODED_INTRODUCTIONS, **ENCODED_OFFERS).items():
        with open(os.path.join(directory, name + ".json"), "wb") as f:
            f.write(data)


def resolve(text, fixtures, keys, authority):
    if len(text) > 1 and text[0] == text[-1] == '"':
        return '"%s"' % resolve(text[1:-1], fixtures, keys, authority)
    if text.startswith("SERVICE/"):
        return "https://localhost:%d/%s" % (authority["port"], text[len("SERVICE/"):])
    if text.startswith("MTLS_IP/"):
        return "https://127.0.0.1:%d/%s" % (authority["mtls_port"], text[len("MTLS_IP/"):])
    if text.startswith("SERVICE_IP/"):
        return "https://127.0.0.1:%d/%s" % (authority["port"], text[len("SERVICE_IP/"):])
    if text.startswith("AUTHORITY/"):
        return authority[text[len("AUTHORITY/"):]]
    if text.startswith("FIXTURE/"):
        name = text[len("FIXTURE/"):]
        return os.path.join(fixtures, name + ".json") if name else fixtures + "/"
    if text.startswith("KEY/"):
        return keys[text[len("KEY/"):]]
    return text


def resolve_stdin(data, fixtures):
    return re.sub(rb"FIXTURE/([^\r\n\0]+)", lambda m: os.path.join(fixtures, m.group(1).decode() + ".json").encode(), data)


class Runner:
    """One program with its local store: the Linux one in a temporary folder, the Windows one in
    the prefix's own LOCALAPPDATA."""

    def __init__(self, program, work, windows):
        self.program, self.windows = program, windows
        self.cwd = os.path.join(work, "cwd")
        os.makedirs(self.cwd)
        if windows:
            shown = self.wine(["cmd", "/c", "echo %LOCALAPPDATA%"], {}, b"").stdout.decode().strip()
            unix = self.wine(["winepath", "-u", shown], {}, b"").stdout.decode().strip()
            self.store_shown, self.store = shown, unix
        else:
            self.store = self.store_shown = os.path.join(work, "appdata")

    def wine(self, command, env, stdin):
        full = dict(os.environ, **env)
        return subprocess.run(["sh", WINE_RUN] + command, input=stdin, capture_output=True, env=full, cwd=self.cwd,
                              timeout=120)

    def fresh_store(self, seat, credential, enrolled):
        shutil.rmtree(os.path.join(self.store, "Tavrin"), ignore_errors=True)
        shutil.rmtree(self.cwd, ignore_errors=True)
        os.makedirs(self.cwd)
        if seat:
            os.makedirs(os.path.join(self.store, "Tavrin"))
            with open(os.path.join(self.store, "Tavrin", "seat.json"), "wb") as f:
                f.write(SEAT.encode() if seat is True else seat)
        for name, source in credential.items():
            shutil.copyfile(os.path.join(enrolled, source), os.path.join(self.store, "Tavrin", name))
            os.chmod(os.path.join(self.store, "Tavrin", name), 0o600)

    def run(self, args, env, stdin):
        env = dict({"TAVRIN_STUN_HOST": "127.0.0.1"}, **env)
        if self.windows:
            return self.wine([self.program] + args, env, stdin)
        full = dict(os.environ, LOCALAPPDATA=self.store, **env)
        return subprocess.run([self.program] + args, input=stdin, capture_output=True, env=full, cwd=self.cwd,
                              timeout=120)

    def common_form(self, data):
        text = data.decode("utf-8", "replace")
        if self.windows:
            # Wine's own report of a thread whose call into wineserver fails as the process ends
            # (the engine's runtime threads are still running then); Windows has no such line.
            text = without_wine_notes(text)
            # The store's paths: the folder, then Windows' separators after it; also as an error's
            # quoted text shows them, each backslash doubled.
            doubled = self.store_shown.replace("\\", "\\\\")
            text = re.sub(re.escape(doubled) + r'[^\n"]*',
                          lambda m: STORE + m.group(0)[len(doubled):].replace("\\\\", "/"), text)
            text = re.sub(re.escape(self.store_shown) + r"[^\n]*",
                          lambda m: STORE + m.group(0)[len(self.store_shown):].replace("\\", "/"), text)
        return text.replace(self.store_shown, STORE)

    def written(self):
        files = {}
        for base, label in ((os.path.join(self.store, "Tavrin"), STORE), (self.cwd, "<CWD>")):
            for root, _, names in os.walk(base):
                for name in names:
                    path = os.path.join(root, name)
                    with open(path, "rb") as f:
                        files[label + "/" + os.path.relpath(path, base)] = ACCEPTED_AT.sub(b"<TIME>", f.read())
        return files


AUTHORITY = os.path.join(SOURCE, "tools", "introduction_authority.py")


def enrol(state_dir, enrolled, seat_id, folder, *options):
    """Seat credential files from the authority's client CA, in enrolled/folder."""
    subprocess.run(["/usr/bin/python3", AUTHORITY, "enrol", "--state-dir", state_dir, "--store",
                    os.path.join(enrolled, folder), "--seat-id", seat_id, *options], check=True, stdout=subprocess.DEVNULL)


ACCEPTED_AT = re.compile(rb'(?<="accepted_at_unix": )[0-9]+')
OS_ERROR = re.compile(r"^Error: (.*) \(os error (\d+)\)\n$")


def compare(case, linux, windows):
    """The differences between the two runs, as lines of text; none when they agree."""
    problems = []
    for system, run in (("Linux", linux), ("Windows", windows)):
        try:
            run.stderr.decode("utf-8")
        except UnicodeDecodeError:
            problems.append("standard error is not UTF-8 on %s: %r" % (system, run.stderr))
    if linux.returncode != windows.returncode:
        problems.append("exit status %d on Linux, %d on Windows" % (linux.returncode, windows.returncode))
    out_l, out_w = linux.common_out, windows.common_out
    if out_l != out_w:
        problems.append("standard output differs:\n--- Linux\n%s--- Windows\n%s" % (out_l, out_w))
    err_l, err_w = linux.common_err, windows.common_err
    if case.os_error is not None:
        found = OS_ERROR.match(err_w)
        if not found or int(found.group(2)) != case.os_error or not OS_ERROR.match(err_l):
            problems.append("expected an operating system error %d on Windows (and one on Linux):\n%s%s"
                            % (case.os_error, err_l, err_w))
    elif err_l != err_w:
        problems.append("standard error differs:\n--- Linux\n%s--- Windows\n%s" % (err_l, err_w))
    if linux.files != windows.files:
        for name in sorted(set(linux.files) | set(windows.files)):
            if linux.files.get(name) != windows.files.get(name):
                problems.append("%s differs:\n--- Linux\n%r\n--- Windows\n%r" % (name, linux.files.get(name),
                                                                                windows.files.get(name)))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("linux_program")
    parser.add_argument("windows_program")
    parser.add_argument("--only", nargs="*", help="run only the cases of these names")
    args = parser.parse_args()
    if not os.environ.get("WINEPREFIX"):
        sys.exit("WINEPREFIX must name the wine prefix to run in")

    with tempfile.TemporaryDirectory(prefix="tavrin-same-output-") as work:
        fixtures = os.path.join(work, "fixtures")
        make_fixtures.main(fixtures)
        write_extra_fixtures(fixtures)
        with open(os.path.join(fixtures, "keys.json")) as f:
            keys = json.load(f)["base64"]
        signed = sorted(n[:-5] for n in os.listdir(fixtures) if n.endswith(".json") and n != "keys.json"
                        and not n.startswith(("intro-", "not_json", "answer_kind", "array_one", "no_media", "encoded_")))
        runners = {"linux": Runner(os.path.abspath(args.linux_program), os.path.join(work, "linux"), False),
                   "windows": Runner(os.path.abspath(args.windows_program), os.path.join(work, "windows"), True)}
        chosen = [c for c in cases(signed) if not args.only or c.name in args.only]
        mtls_state, enrolled = os.path.join(work, "authority-mtls"), os.path.join(work, "enrolled")
        enrol(mtls_state, enrolled, "seat-a", "seat-a")
        enrol(mtls_state, enrolled, "seat-a", "seat-a-ed25519", "--key-type", "ed25519")
        enrol(mtls_state, enrolled, "seat-b", "seat-b")
        with LocalAuthority(os.path.join(work, "authority")) as authority, \
                LocalAuthority(mtls_state, "--require-seat-certificate") as mtls:
            beyond_ascii = os.path.join(work, "Zo\u00eb \u4e2d \u2713")
            os.makedirs(beyond_ascii)
            authority["ca_file_beyond_ascii"] = shutil.copy(authority["ca_file"], beyond_ascii)
            authority.update(mtls_port=mtls["port"], mtls_public_key=mtls["public_key"], mtls_ca_file=mtls["ca_file"])
            try:
                failures = run_cases(chosen, runners, fixtures, keys, authority, enrolled)
            finally:
                # The Windows store is the prefix's own, which other tests start from: it is left
                # as it was found, without this run's seat and credential.
                for runner in runners.values():
                    shutil.rmtree(os.path.join(runner.store, "Tavrin"), ignore_errors=True)
    print("%d of %d cases give the same output" % (len(chosen) - failures, len(chosen)))
    return 1 if failures else 0


def run_cases(chosen, runners, fixtures, keys, authority, enrolled):
    failures = 0
    for case in chosen:
        results = {}
        for system, runner in runners.items():
            runner.fresh_store(case.seat, case.credential, enrolled)
            env = {k: resolve(v, fixtures, keys, authority) for k, v in case.env.items()}
            if case.before:
                runner.run([resolve(a, fixtures, keys, authority) for a in case.before], env, b"")
            result = runner.run([resolve(a, fixtures, keys, authority) for a in case.args], env,
                                resolve_stdin(case.stdin, fixtures))
            result.common_out = runner.common_form(result.stdout)
            result.common_err = runner.common_form(result.stderr)
            result.files = runner.written()
            results[system] = result
        problems = compare(case, results["linux"], results["windows"])
        print("%-45s %s" % (case.name, "same" if not problems else "DIFFERENT"))
        for p in problems:
            print("    " + p.replace("\n", "\n    "))
        failures += bool(problems)
    return failures


if __name__ == "__main__":
    sys.exit(main())
