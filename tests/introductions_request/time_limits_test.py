#!/usr/bin/python3
"""The introduction request's time limits, against three services on the loopback interface that
never finish: one completes TLS, reads the request and never answers; one accepts TCP and never
speaks TLS; one answers with a body of 1000 bytes, one byte a second. Each run must end by itself
with one error line, the HTTPS client's own text for the limit it reached, and store nothing; the
run that never gets past TLS must end well before the whole exchange's limit, which shows that
the connect limit ended it. The three runs go side by side, so the test takes about as long as
the longer limit (30 s).

    time_limits_test.py PROGRAM
"""

import datetime
import ipaddress
import json
import os
import re
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

CONNECT_LIMIT_MS = 10_000
EXCHANGE_LIMIT_MS = 30_000
# Far beyond either limit and far short of curl's own 300 s connect default: a run still going
# then has no limit at all.
GIVE_UP_S = 150
# A run ended by the connect limit ends before this, however loaded the machine: the whole
# exchange's limit would end it only at 30 s.
CONNECT_LIMIT_BOUND_S = 25


def write_certificate(folder):
    """A self-signed certificate for 127.0.0.1: the CA file the program is given."""
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "stalling service")])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (
        x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5))
        .not_valid_after(now + datetime.timedelta(days=1))
        .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                       critical=False)
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .sign(key, hashes.SHA256())
    )
    cert_path, key_path = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return cert_path, key_path


def read_request(tls):
    """Reads the request's head and its body (the program always sends a Content-Length)."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = tls.recv(4096)
        if not chunk:
            return False
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = int(re.search(rb"(?i)content-length:\s*(\d+)", head).group(1))
    while len(body) < length:
        chunk = tls.recv(4096)
        if not chunk:
            return False
        body += chunk
    return True


class Service:
    """A listener on a free loopback port whose every connection is handled by `serve` in a
    thread of its own; the connections are held until the service is closed."""

    def __init__(self, serve):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.serve = serve
        self.held = []
        self.closed = threading.Event()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while not self.closed.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.held.append(connection)
            threading.Thread(target=self.handle, args=(connection,), daemon=True).start()

    def handle(self, connection):
        try:
            self.serve(connection, self.closed)
        except (OSError, ssl.SSLError):
            pass  # the client left: that is what the test waits for

    def close(self):
        self.closed.set()
        self.listener.close()
        for connection in self.held:
            connection.close()


def silent_tls(context):
    def serve(connection, closed):
        tls = context.wrap_socket(connection, server_side=True)
        read_request(tls)
        closed.wait()
    return serve


def tcp_only(connection, closed):
    closed.wait()


def dripping(context):
    def serve(connection, closed):
        tls = context.wrap_socket(connection, server_side=True)
        read_request(tls)
        tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n")
        while not closed.wait(1.0):
            tls.sendall(b" ")
    return serve


def wait_for(program, env, run):
    """Runs the program's introduction role to its end, or stops it (ours, by its id) after
    GIVE_UP_S; fills in what it printed, its exit status and how long it took."""
    started = time.monotonic()
    process = subprocess.Popen([program, "introduction"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = process.communicate(timeout=GIVE_UP_S)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return
    run.update(elapsed=time.monotonic() - started, status=process.returncode,
               out=out.decode("utf-8", "replace"), err=err.decode("utf-8", "replace"))


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="time-limits-") as folder:
        cert_path, key_path = write_certificate(folder)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert_path, key_path)
        cases = [
            # name, service, the error line's pattern (curl's own text), the limit that ends it
            ("silent_tls", Service(silent_tls(context)),
             r"Error: Timeout was reached: Operation timed out after (\d+) milliseconds with 0 bytes received\n",
             EXCHANGE_LIMIT_MS),
            # During the handshake curl's TLS code words the timeout itself, without a number.
            ("tcp_without_tls", Service(tcp_only), r"Error: Timeout was reached: SSL connection timeout\n",
             CONNECT_LIMIT_MS),
            ("one_byte_a_second", Service(dripping(context)),
             r"Error: Timeout was reached: Operation timed out after (\d+) milliseconds with \d+ out of 1000 "
             r"bytes received\n",
             EXCHANGE_LIMIT_MS),
        ]
        runs = []
        for name, service, pattern, limit in cases:
            store = os.path.join(folder, name)
            os.makedirs(os.path.join(store, "Tavrin"))
            with open(os.path.join(store, "Tavrin", "seat.json"), "w") as f:
                json.dump({"seat_id": "seat-a"}, f)
            env = dict(os.environ, LOCALAPPDATA=store, TAVRIN_STUN_HOST="stun.test.invalid",
                       TAVRIN_INTRODUCTION_SERVICE_URL="https://127.0.0.1:%d" % service.port,
                       TAVRIN_INTRODUCTION_PUBLIC_KEY="O2onvM62pC1io6jQKm8Nc2UyFXcd4kOmOsBIoYtZ2ik=",
                       TAVRIN_CA_FILE=cert_path)
            run = {"name": name, "pattern": pattern, "limit": limit, "store": store}
            run["thread"] = threading.Thread(target=wait_for, args=(program, env, run))
            run["thread"].start()
            runs.append((run, service))

        for run, service in runs:
            run["thread"].join()
            service.close()
            name, limit = run["name"], run["limit"]
            if "out" not in run:
                failures.append("%s: still running after %d s" % (name, GIVE_UP_S))
                continue
            out, err, elapsed = run["out"], run["err"], run["elapsed"]
            print("%s: ended after %.1f s, exit status %d: %s" % (name, elapsed, run["status"], err.strip()))
            if run["status"] != 1:
                failures.append("%s: exit status %d" % (name, run["status"]))
            if not out.endswith("\n\nROLE=introduction\n"):
                failures.append("%s: standard output ends %r" % (name, out[-60:]))
            match = re.fullmatch(run["pattern"], err)
            if not match:
                failures.append("%s: error line %r does not match %r" % (name, err, run["pattern"]))
            elif match.groups() and int(match.group(1)) < limit:
                failures.append("%s: ended after %s ms, before its limit of %d ms" % (name, match.group(1), limit))
            if elapsed < limit / 1000:
                failures.append("%s: ended after %.1f s, before its limit" % (name, elapsed))
            if limit == CONNECT_LIMIT_MS and elapsed >= CONNECT_LIMIT_BOUND_S:
                failures.append("%s: ended after %.1f s, not by the connect limit" % (name, elapsed))
            if os.path.exists(os.path.join(run["store"], "Tavrin", "Introductions")):
                failures.append("%s: something was stored" % name)

    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
