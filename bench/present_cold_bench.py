#!/usr/bin/python3
"""A whole `present` run against OpenSSL's command line verifying one Ed25519 signature: the cost
of starting the program for the smallest task it has. Runs alternate; medians are printed.

  present_cold_bench.py PROGRAM [--runs N]
"""

import argparse
import base64
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import introduction_signer  # noqa: E402
from cryptography.hazmat.primitives import serialization  # noqa: E402


def wall(command, env=None):
    started = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    took = time.perf_counter() - started
    if done.returncode != 0:
        raise RuntimeError("%s exited %d" % (command[0], done.returncode))
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=41)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tavrin-present-") as work:
        key = introduction_signer.generate_private_key()
        envelope = introduction_signer.sign_envelope(key, introduction_signer.make_introduction("seat-a"),
                                                     "alm-bench", "entitlement-1")
        intro = os.path.join(work, "intro.json")
        with open(intro, "w", encoding="utf-8") as f:
            f.write(envelope if isinstance(envelope, str) else json.dumps(envelope))
        # The same kind of work for OpenSSL: one Ed25519 verification of a signature over a message.
        message, signature, public = (os.path.join(work, n) for n in ("message", "signature", "public.pem"))
        with open(message, "wb") as f:
            f.write(b"x" * 200)
        with open(signature, "wb") as f:
            f.write(key.sign(b"x" * 200))
        with open(public, "wb") as f:
            f.write(key.public_key().public_bytes(serialization.Encoding.PEM,
                                                  serialization.PublicFormat.SubjectPublicKeyInfo))
        env = dict(os.environ, TAVRIN_INTRODUCTION_PUBLIC_KEY=introduction_signer.public_key_b64(key))
        ours = [args.program, "present", intro]
        openssl = ["openssl", "pkeyutl", "-verify", "-rawin", "-pubin", "-inkey", public, "-sigfile", signature,
                   "-in", message]
        subprocess.run(ours, env=env, check=True, stdout=subprocess.DEVNULL)  # warm the page cache
        times = {"present": [], "openssl": []}
        for _ in range(args.runs):
            times["present"].append(wall(ours, env))
            times["openssl"].append(wall(openssl))
    for name, values in times.items():
        print("%-8s median %7.2f ms   min %7.2f ms   (n=%d)" % (name, statistics.median(values) * 1000,
                                                              min(values) * 1000, len(values)))
    print("present / openssl (medians): %.2f" % (statistics.median(times["present"]) /
                                                statistics.median(times["openssl"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
