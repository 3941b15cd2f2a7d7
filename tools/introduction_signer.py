#!/usr/bin/python3
"""A stand-alone introduction authority signer, for tests and local services.

It shares no code with the program: it builds the compact record and the signed payload with
its own writer and signs them with Ed25519 (python3-cryptography).

As a module:
    key = generate_private_key()
    intro = make_introduction("seat-a")
    envelope = sign_envelope(key, intro, "alm-test", "entitlement-1")

As a command:
    introduction_signer.py keygen KEYFILE          writes a new key, prints its public key (base64)
    introduction_signer.py pubkey KEYFILE          prints the public key (base64)
    introduction_signer.py sign KEYFILE [--pretty] reads an unsigned envelope
        {"introduction":{...},"alm_issuer_id":"..","seat_entitlement_id":".."} on stdin and
        writes it signed to stdout (members of other names are kept, not signed)
    introduction_signer.py issue KEYFILE SEAT_ID [--issuer X] [--entitlement Y] [--lifetime S]
        [--pretty]                                  makes, signs and writes a fresh introduction
"""

import argparse
import base64
import json
import secrets
import sys
import time
import uuid

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

RECORD_MEMBERS = (
    "schema",
    "introduction_id",
    "from_seat_id",
    "purpose",
    "issued_at_unix",
    "expires_at_unix",
    "nonce",
)
TIME_MEMBERS = ("issued_at_unix", "expires_at_unix")
NAMED_ESCAPES = {'"': '\\"', "\\": "\\\\", "\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}


def generate_private_key():
    return Ed25519PrivateKey.generate()


def public_key_b64(key):
    raw = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    return base64.b64encode(raw).decode("ascii")


def save_private_key(key, path):
    pem = key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()
    )
    with open(path, "wb") as f:
        f.write(pem)


def load_private_key(path):
    with open(path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    if not isinstance(key, Ed25519PrivateKey):
        raise ValueError(f"{path}: not an Ed25519 private key")
    return key


def _string(text):
    """A JSON string: only quote, backslash and control characters below U+0020 are escaped."""
    if not isinstance(text, str):
        raise TypeError(f"expected a string, got {type(text).__name__}")
    out = []
    for ch in text:
        if ch in NAMED_ESCAPES:
            out.append(NAMED_ESCAPES[ch])
        elif ord(ch) < 0x20:
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def _unsigned(value):
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < 2**64:
        raise ValueError(f"expected an integer from 0 to 2^64-1, got {value!r}")
    return str(value)


def _compact_text(intro):
    parts = []
    for name in RECORD_MEMBERS:
        value = intro[name]
        parts.append(_string(name) + ":" + (_unsigned(value) if name in TIME_MEMBERS else _string(value)))
    return "{" + ",".join(parts) + "}"


def compact_introduction(intro):
    """The record's compact form: the seven members in order, no white space, UTF-8."""
    return _compact_text(intro).encode("utf-8")


def signed_payload(intro, alm_issuer_id, seat_entitlement_id):
    """The bytes the authority signs."""
    text = (
        "{"
        + _string("introduction") + ":" + _compact_text(intro) + ","
        + _string("alm_issuer_id") + ":" + _string(alm_issuer_id) + ","
        + _string("seat_entitlement_id") + ":" + _string(seat_entitlement_id)
        + "}"
    )
    return text.encode("utf-8")


def sign_envelope(key, intro, alm_issuer_id, seat_entitlement_id):
    signature = key.sign(signed_payload(intro, alm_issuer_id, seat_entitlement_id))
    return {
        "introduction": intro,
        "alm_issuer_id": alm_issuer_id,
        "seat_entitlement_id": seat_entitlement_id,
        "signature_b64": base64.b64encode(signature).decode("ascii"),
    }


def make_introduction(seat_id, introduction_id=None, lifetime=300, now=None, **overrides):
    """A fresh record for seat_id, valid for `lifetime` seconds from `now` (default: the clock).
    Any member can be overridden by keyword (e.g. nonce="", expires_at_unix=0)."""
    issued = int(time.time()) if now is None else now
    intro = {
        "schema": "tavrin-introduction-v1",
        "introduction_id": introduction_id or "intro-" + uuid.uuid4().hex,
        "from_seat_id": seat_id,
        "purpose": "establish-contact",
        "issued_at_unix": issued,
        "expires_at_unix": issued + lifetime,
        "nonce": secrets.token_hex(16),
    }
    intro.update(overrides)
    return intro


def dump_envelope(envelope, pretty=False):
    if pretty:
        return json.dumps(envelope, ensure_ascii=False, indent=2)
    return json.dumps(envelope, ensure_ascii=False, separators=(",", ":"))


def _write(text):
    sys.stdout.buffer.write(text.encode("utf-8"))
    sys.stdout.buffer.flush()


def main(argv=None):
    parser = argparse.ArgumentParser(description="Signs introductions with an Ed25519 authority key.")
    commands = parser.add_subparsers(dest="command", required=True)
    keygen = commands.add_parser("keygen", help="write a new private key, print its public key")
    keygen.add_argument("keyfile")
    pubkey = commands.add_parser("pubkey", help="print the public key of a private key file")
    pubkey.add_argument("keyfile")
    sign = commands.add_parser("sign", help="sign the unsigned envelope read from stdin")
    sign.add_argument("keyfile")
    sign.add_argument("--pretty", action="store_true")
    issue = commands.add_parser("issue", help="make and sign a fresh introduction")
    issue.add_argument("keyfile")
    issue.add_argument("seat_id")
    issue.add_argument("--issuer", default="alm-local")
    issue.add_argument("--entitlement", default="entitlement-local")
    issue.add_argument("--lifetime", type=int, default=300)
    issue.add_argument("--introduction-id")
    issue.add_argument("--pretty", action="store_true")
    args = parser.parse_args(argv)

    if args.command == "keygen":
        key = generate_private_key()
        save_private_key(key, args.keyfile)
        print(public_key_b64(key))
    elif args.command == "pubkey":
        print(public_key_b64(load_private_key(args.keyfile)))
    elif args.command == "sign":
        key = load_private_key(args.keyfile)
        unsigned = json.loads(sys.stdin.buffer.read().decode("utf-8"))
        signed = sign_envelope(key, unsigned["introduction"], unsigned["alm_issuer_id"],
                               unsigned["seat_entitlement_id"])
        for name, value in unsigned.items():  # members of other names travel along, unsigned
            signed.setdefault(name, value)
        _write(dump_envelope(signed, args.pretty))
    elif args.command == "issue":
        key = load_private_key(args.keyfile)
        intro = make_introduction(args.seat_id, args.introduction_id, args.lifetime)
        _write(dump_envelope(sign_envelope(key, intro, args.issuer, args.entitlement), args.pretty))
    return 0


if __name__ == "__main__":
    sys.exit(main())
