"""What every far-side peer shares with the intercom's operator: KEY=VALUE lines, and signal files
written and read the way the intercom writes and reads them (a prompt, then a path on stdin)."""

import json
import sys


def say(key, value):
    sys.stdout.write("%s=%s\n" % (key, value))
    sys.stdout.flush()


def write_signal_file(name, kind, sdp):
    with open(name, "w", encoding="utf-8") as f:
        f.write(json.dumps({"type": kind, "sdp": sdp}, indent=2))


def read_signal_file(prompt, kind):
    """Prompts for a path and returns the SDP of the description there, which must be of `kind`."""
    sys.stdout.write(prompt)
    sys.stdout.flush()
    path = sys.stdin.readline().strip()
    if not path:
        raise RuntimeError("no %s path given" % kind)
    with open(path, encoding="utf-8") as f:
        value = json.load(f)
    if value.get("type") != kind:
        raise RuntimeError("%s is a %r description, wanted %r" % (path, value.get("type"), kind))
    return value["sdp"]
