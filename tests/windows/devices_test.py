#!/usr/bin/python3
"""The Windows program's own devices under wine.

    devices_test.py camera|dialog|viewer --program EXE --question EXE --viewer-stand-in EXE --box-text EXE

camera  scan-intercom finds no capture device (wine has none) and ends with the camera's error
        after its three start lines, having written nothing.
dialog  the accept question in a real message box (tavrin_scanned_question, which runs what
        scan-intercom does once a code is read): answered Yes on a virtual screen it stores the
        contact, answered No it declines and stores none, and with no screen at all it is no answer.
        Ids with a NUL, an escape sequence and a right-to-left override are shown in the box (read
        back by tavrin_box_text) as their escapes.
viewer  add-intercom, with LOCALAPPDATA in folders whose names cmd.exe would read as syntax,
        hands the QR picture's path unchanged to the program registered for .svg (a stand-in that
        records what it was given).

Every run works in its own copy of the prefix WINEPREFIX names, with that copy's own wine server,
so what it registers there (a viewer for .svg, another LOCALAPPDATA) stays in the copy.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import time

from windows_support import ISSUED, QUIET, status_lines, Checks, write_seat, run_in_prefix_copy, LocalAuthority, VirtualScreen
import make_fixtures  # windows_support makes it importable


def files_under(folder):
    return sorted(os.path.relpath(p, folder) for p in glob.glob(os.path.join(folder, "**", "*"), recursive=True)
                  if os.path.isfile(p))


def test_camera(prefix, args, checks, work):
    store = prefix.unix_path(prefix.local_app_data())
    write_seat(store)
    code, out, err = prefix.run([args.program, "scan-intercom"], {"TAVRIN_STUN_HOST": "127.0.0.1"})
    checks.expect("scan-intercom without a camera: exit status 1", code == 1, code)
    checks.expect("scan-intercom without a camera: the three start lines and nothing after",
                  status_lines(out) == [("SCAN_INTERCOM", "START"), ("CAMERA_QR_SCAN", "START")], out)
    checks.expect("scan-intercom without a camera: the camera's error", err == "Error: no video capture device found\n",
                  err)
    checks.expect("scan-intercom without a camera: nothing stored",
                  files_under(os.path.join(store, "Tavrin")) == ["seat.json"], files_under(store))


def test_dialog(prefix, args, checks, work):
    fixtures = os.path.join(work, "fixtures")
    make_fixtures.main(fixtures)
    with open(os.path.join(fixtures, "keys.json")) as f:
        env = {"TAVRIN_INTRODUCTION_PUBLIC_KEY": json.load(f)["base64"]["authority"]}
    payload = "C:\\scanned.json"
    shown = prefix.local_app_data()
    store = prefix.unix_path(shown)
    contacts = os.path.join(store, "Tavrin", "Contacts")
    inbound = os.path.join(store, "Tavrin", "Introductions", "Inbound")
    presented = ["REMOTE_INTRODUCTION_VERIFIED", "REMOTE_SEAT_ID", "INTRODUCTION_ID"]

    def ask(key, screen, fixture="valid", read_box=False):
        shutil.rmtree(os.path.join(store, "Tavrin"), ignore_errors=True)
        write_seat(store)
        shutil.copyfile(os.path.join(fixtures, fixture + ".json"), prefix.unix_path(payload))
        process = prefix.start([args.question, payload], env, display=screen.display if screen else None)
        text = None  # what the box shows, read before it is answered
        if read_box:
            text = prefix.start([args.box_text, "Tavrin"], display=screen.display).communicate(timeout=120)[0]
        shown_box = screen.answer(process, key) if screen else None
        out, err = process.communicate(timeout=120)
        return process.returncode, out.decode(), err.decode(), shown_box, text and text.decode("utf-8", "replace")

    code, out, err, _, _ = ask(None, None)
    keys = [k for k, _ in status_lines(out)]
    checks.expect("no screen: no answer, neither accepted nor declined",
                  code == 1 and keys == presented and err.startswith("Error: ") and
                  "ACCEPT_DIALOG_RESULT_INVALID:" in err and "INVALID:6" not in err and "INVALID:7" not in err,
                  (code, out, err))
    checks.expect("no screen: the scanned file kept, no contact",
                  len(files_under(inbound)) == 1 and not os.path.exists(contacts), files_under(store))

    with VirtualScreen() as screen:
        prefix.restart(screen.display)
        code, out, err, box, _ = ask("Return", screen)
        lines = status_lines(out)
        accepted = presented + ["RELATIONSHIP_ID", "LOCAL_SEAT_ID", "REMOTE_SEAT_ID", "RELATIONSHIP_PATH",
                                "CONTACT_RELATIONSHIP_ESTABLISHED", "SCAN_INTERCOM_ACCEPT"]
        checks.expect("Yes: a box captioned Tavrin was shown", box)
        checks.expect("Yes: the accept lines, exit status 0",
                      code == 0 and [k for k, _ in lines] == accepted and
                      ("CONTACT_RELATIONSHIP_ESTABLISHED", "TRUE") in lines and ("LOCAL_SEAT_ID", "seat-a") in lines,
                      (code, out, err))
        written = dict(lines).get("RELATIONSHIP_PATH", "")
        checks.expect("Yes: the contact file, where RELATIONSHIP_PATH says",
                      files_under(contacts) != [] and written.startswith(shown + "\\Tavrin\\Contacts\\") and
                      os.path.isfile(prefix.unix_path(written)), (written, files_under(store)))

        code, out, err, box, _ = ask("n", screen)
        lines = status_lines(out)
        declined = presented + ["CONTACT_RELATIONSHIP_ESTABLISHED", "INTRODUCTION_DECLINED", "SCAN_INTERCOM_DECLINE"]
        checks.expect("No: a box captioned Tavrin was shown", box)
        checks.expect("No: the decline lines, exit status 0",
                      code == 0 and [k for k, _ in lines] == declined and
                      ("CONTACT_RELATIONSHIP_ESTABLISHED", "FALSE") in lines, (code, out, err))
        checks.expect("No: no contact, the scanned file kept",
                      not os.path.exists(contacts) and len(files_under(inbound)) == 1, files_under(store))

        # What the operator reads is the id that will be stored: a NUL, an escape sequence and a
        # right-to-left override in the ids are shown as their escapes, and the text goes on past them.
        code, out, err, _, text = ask("n", screen, "hidden_characters_in_ids", read_box=True)
        expected = ("Verified Tavrin introduction.\n\nFrom seat:\nceo\\0-of-acme\n\nIntroduction:\n"
                    "intro\\u{1b}[2J-\\u{202e}1000-b\n\nAccept this contact?")
        checks.expect("hidden characters: the box shows the ids escaped", text == expected, repr(text))
        checks.expect("hidden characters: declined, exit status 0", code == 0 and "INTRODUCTION_DECLINED=TRUE" in out,
                      (code, out, err))


# LOCALAPPDATA folders under C:\t. cmd.exe would read & ( ) ^ as syntax outside quotes, and
# expands %NAME% and (with delayed expansion) !NAME! even inside them. A folder with the name of a
# variable that is set between percent signs (%PATH%) cannot be shown here: wine 8's cmd.exe
# expands the text a variable gave once more, which Windows' does not.
VIEWER_FOLDERS = [
    ("plain", "Local"),
    ("blank", "App Data"),
    ("command syntax", "R&D (x) a^b & c"),
    ("percent signs", "100%NOPE% 5%"),
    ("exclamation marks", "x!USERNAME!y"),
    ("non-ASCII", "Zo\u00eb \u4e2d"),
]


def test_viewer(prefix, args, checks, work):
    shutil.copyfile(args.viewer_stand_in, prefix.unix_path("C:\\viewer_stand_in.exe"))
    prefix.reg_add("HKCR\\.svg", None, "TavrinTestPicture")
    prefix.reg_add("HKCR\\TavrinTestPicture\\shell\\open\\command", None, '"C:\\viewer_stand_in.exe" "%1"')
    record = "C:\\viewer-record.txt"
    with LocalAuthority(os.path.join(work, "authority")) as authority:
        env = {"TAVRIN_INTRODUCTION_SERVICE_URL": "https://localhost:%d/fixed-id/intro-w-1/at/%d"
               % (authority["port"], ISSUED),
               "TAVRIN_INTRODUCTION_PUBLIC_KEY": authority["public_key"], "TAVRIN_CA_FILE": authority["ca_file"],
               "TAVRIN_STUN_HOST": "127.0.0.1", "TAVRIN_VIEWER_RECORD": record}
        for name, folder in VIEWER_FOLDERS:
            local = "C:\\t\\" + folder
            store = prefix.unix_path(local)
            write_seat(store)
            prefix.reg_add("HKCU\\Volatile Environment", "LOCALAPPDATA", local)
            if os.path.exists(prefix.unix_path(record)):
                os.remove(prefix.unix_path(record))
            code, out, err = prefix.run([args.program, "add-intercom"], env)
            lines = status_lines(out)
            checks.expect("%s: add-intercom passes" % name,
                          code == 0 and lines[-2:] == [("TAVRIN_QR_DISPLAYED", "PASS"), ("ADD_INTERCOM", "PASS")],
                          (code, out, err))
            pictures = glob.glob(os.path.join(store, "Tavrin", "Introductions", "Outbound", "*.svg"))
            expected = None
            if len(pictures) == 1:
                expected = local + "\\Tavrin\\Introductions\\Outbound\\" + os.path.basename(pictures[0])
            given = None
            for _ in range(100):  # the viewer runs on after the interpreter has ended
                if os.path.exists(prefix.unix_path(record)):
                    with open(prefix.unix_path(record), encoding="utf-8") as f:
                        given = f.read()
                    break
                time.sleep(0.1)
            checks.expect("%s: the viewer was given the picture's path unchanged" % name,
                          expected is not None and given == expected, "given %r\nstored %r" % (given, expected))


TESTS = {"camera": test_camera, "dialog": test_dialog, "viewer": test_viewer}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("device", choices=sorted(TESTS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--question", required=True)
    parser.add_argument("--viewer-stand-in", required=True)
    parser.add_argument("--box-text", required=True)
    args = parser.parse_args()
    checks = Checks()
    run_in_prefix_copy(TESTS[args.device], args, checks, "tavrin-devices-")
    print("%d failed" % checks.failures)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
