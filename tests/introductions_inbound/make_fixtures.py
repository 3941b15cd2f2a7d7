#!/usr/bin/python3
"""Writes signed introduction files for the tests into OUT_DIR, made with the stand-alone signer.

Files: keys.json (public keys by name, as base64 and as hex) and one NAME.json envelope per case. All records
are issued at 1700000000 and expire on 2100-01-01 unless the case says otherwise.
"""

import base64
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import introduction_signer as signer  # noqa: E402

ISSUED = 1_700_000_000
EXPIRES = 4_102_444_800
P = 2**255 - 19
D = (-121665 * pow(121666, P - 2, P)) % P
B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def y_is_on_curve(y):
    y %= P
    w = (y * y - 1) * pow(D * y * y + 1, P - 2, P) % P
    return w == 0 or pow(w, (P - 1) // 2, P) == 1


def key_b64(y, sign=0):
    raw = bytearray(y.to_bytes(32, "little"))
    raw[31] |= sign << 7
    return base64.b64encode(bytes(raw)).decode()


def record(seat="seat-b", **overrides):
    fixed = {"introduction_id": "intro-b-0001", "nonce": "nonce-0001"}
    fixed.update(overrides)
    return signer.make_introduction(seat, now=ISSUED, lifetime=EXPIRES - ISSUED, **fixed)


def envelope(key, intro=None, issuer="alm-test", entitlement="entitlement-b"):
    return signer.sign_envelope(key, intro or record(), issuer, entitlement)


def changed(text):
    return text[:-1] + ("y" if text[-1] != "y" else "z")


def main(out_dir):
    key = signer.generate_private_key()
    other = signer.generate_private_key()
    not_a_point = next(y for y in range(2, 1000) if not y_is_on_curve(y))
    keys = {
        "authority": signer.public_key_b64(key),
        "other_authority": signer.public_key_b64(other),
        "not_a_point": key_b64(not_a_point),
        "x_zero_sign_set": key_b64(1, sign=1),  # y = 1 gives x = 0; the sign bit is ignored
        "y_equals_p": key_b64(P),  # y taken modulo p: y = 0 is a point
        "short_31": base64.b64encode(bytes(31)).decode(),
        "long_33": base64.b64encode(bytes(33)).decode(),
    }
    cases = {}
    valid = envelope(key)
    cases["valid"] = signer.dump_envelope(valid)

    # Same values, other layout: members reordered, one member of another name at each level,
    # pretty printed with a final line feed.
    intro = dict(reversed(list(valid["introduction"].items())), comment="not signed")
    reordered = {"signature_b64": valid["signature_b64"], "note": 1, "seat_entitlement_id": valid["seat_entitlement_id"],
                 "alm_issuer_id": valid["alm_issuer_id"], "introduction": intro}
    cases["reformatted"] = json.dumps(reordered, ensure_ascii=False, indent=4) + "\n"

    cases["escapes"] = signer.dump_envelope(envelope(
        key, record(nonce="q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\u00e9\U0001F600"),
        issuer="alm \"quoted\"\n", entitlement="ent\x00itlement"))
    cases["extreme_times"] = signer.dump_envelope(envelope(key, record(issued_at_unix=0,
                                                                       expires_at_unix=2**64 - 1)))
    cases["line_feed_in_seat"] = signer.dump_envelope(
        envelope(key, record(seat="seat-b\nCONTACT_RELATIONSHIP_ESTABLISHED=TRUE")))
    # Shown to a person: a NUL that a dialog's text would end at, a terminal's escape sequence and
    # a right-to-left override.
    cases["hidden_characters_in_ids"] = signer.dump_envelope(
        envelope(key, record(seat="ceo\u0000-of-acme", introduction_id="intro\u001b[2J-\u202e1000-b")))
    cases["own_seat"] = signer.dump_envelope(envelope(key, record(seat="seat-a")))
    cases["second_introduction"] = signer.dump_envelope(envelope(key, record(introduction_id="intro-b-0002")))
    cases["expired"] = signer.dump_envelope(envelope(key, record(expires_at_unix=ISSUED + 100)))
    cases["wrong_schema"] = signer.dump_envelope(envelope(key, record(schema="tavrin-introduction-v2")))

    bad = dict(valid, signature_b64=base64.b64encode(bytes(64)).decode())
    cases["blank_issuer_bad_signature"] = signer.dump_envelope(dict(bad, alm_issuer_id=" \t"))
    cases["blank_entitlement"] = signer.dump_envelope(envelope(key, entitlement="\u2003"))
    cases["blank_signature"] = signer.dump_envelope(dict(valid, signature_b64=" \n"))

    sig = valid["signature_b64"]
    last = B64[B64.index(sig[-3]) | 1]  # the last data character carries 4 unused bits
    for name, text in {
        "signature_trailing_newline": sig + "\n",
        "signature_spaces": " " + sig + " ",
        "signature_no_padding": sig.rstrip("="),
        "signature_leftover_bits": sig[:-3] + last + "==",
        "signature_urlsafe": sig.replace("+", "-").replace("/", "_")[:-3] + "-==",
        "signature_48_bytes": base64.b64encode(base64.b64decode(sig)[:48]).decode(),
        "signature_65_bytes": base64.b64encode(base64.b64decode(sig) + b"\0").decode(),
    }.items():
        cases[name] = signer.dump_envelope(dict(valid, signature_b64=text))

    # One covered value changed after signing.
    for member in signer.RECORD_MEMBERS:
        value = valid["introduction"][member]
        if member == "issued_at_unix":
            value -= 1
        elif member == "expires_at_unix":
            value += 1
        elif member == "schema" or member == "purpose":
            continue  # any change is caught by validation before the signature
        else:
            value = changed(value)
        cases["changed_" + member] = signer.dump_envelope(dict(valid, introduction=dict(valid["introduction"],
                                                                                          **{member: value})))
    cases["changed_alm_issuer_id"] = signer.dump_envelope(dict(valid, alm_issuer_id=changed(valid["alm_issuer_id"])))
    cases["changed_seat_entitlement_id"] = signer.dump_envelope(
        dict(valid, seat_entitlement_id=changed(valid["seat_entitlement_id"])))

    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "keys.json"), "w") as f:
        json.dump({"base64": keys, "hex": {name: base64.b64decode(text).hex() for name, text in keys.items()}}, f)
    for name, text in cases.items():
        with open(os.path.join(out_dir, name + ".json"), "wb") as f:
            f.write(text.encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
