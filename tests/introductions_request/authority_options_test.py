#!/usr/bin/python3
"""The introduction authority's own command line, with the program as its client on loopback:
  - a certificate of one's own (--tls-cert, its key in --tls-key or in the same file) is what
    the service shows, and the program trusts it through the CA that issued it;
  - --name values become the self-signed certificate's names and the first the url's host;
  - --host ::1 gives a url the program reaches ([::1]) and a certificate naming ::1;
  - contradictory options are refused before anything starts;
  - every option of the service and of enrol says what it does in --help.

    authority_options_test.py PROGRAM AUTHORITY
"""

import datetime
import ipaddress
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def pem_key(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def issued_certificate(folder):
    """A CA and a server certificate it issued for 127.0.0.1 (not a CA itself): ca.pem,
    server.pem, server-key.pem and both in one file, server-both.pem."""
    now = datetime.datetime.now(datetime.timezone.utc)

    def builder(subject, issuer, public_key):
        return (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(public_key)
                .serial_number(x509.random_serial_number())
                .not_valid_before(now - datetime.timedelta(minutes=5))
                .not_valid_after(now + datetime.timedelta(days=1)))

    ca_key, key = ec.generate_private_key(ec.SECP256R1()), ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "test CA")])
    ca = (builder(ca_name, ca_name, ca_key.public_key())
          .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
          .sign(ca_key, hashes.SHA256()))
    server = (builder(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "own service")]), ca_name, key.public_key())
              .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                             critical=False)
              .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
              .sign(ca_key, hashes.SHA256()))
    files = {"ca.pem": ca.public_bytes(serialization.Encoding.PEM),
             "server.pem": server.public_bytes(serialization.Encoding.PEM),
             "server-key.pem": pem_key(key)}
    files["server-both.pem"] = files["server-key.pem"] + files["server.pem"]
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return {name: os.path.join(folder, name) for name in files}


class Authority:
    def __init__(self, script, state_dir, *options):
        self.process = subprocess.Popen(["/usr/bin/python3", script, "--state-dir", state_dir, *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.process.stdout.readline()
        self.info = json.loads(line) if line else None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


def introduction(program, folder, info, ca_file):
    """The program's `introduction` for a fresh seat against the authority; its exit status and
    error text."""
    store = os.path.join(folder, "Tavrin")
    os.makedirs(store, exist_ok=True)
    with open(os.path.join(store, "seat.json"), "w") as f:
        f.write('{"seat_id":"seat-options"}\n')
    env = dict(os.environ, LOCALAPPDATA=folder, TAVRIN_INTRODUCTION_SERVICE_URL=info["url"],
               TAVRIN_INTRODUCTION_PUBLIC_KEY=info["public_key"], TAVRIN_CA_FILE=ca_file)
    done = subprocess.run([program, "introduction"], env=env, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stderr.strip()


def shown_certificate(port, host="127.0.0.1"):
    return ssl.get_server_certificate((host, port))


def san_of(path):
    with open(path, "rb") as f:
        cert = x509.load_pem_x509_certificate(f.read())
    return [str(n.value) for n in cert.extensions.get_extension_for_class(x509.SubjectAlternativeName).value]


def main():
    program, script = (os.path.abspath(p) for p in sys.argv[1:3])
    work = tempfile.mkdtemp(prefix="authority-options-")
    own = issued_certificate(work)
    with open(own["server.pem"]) as f:
        own_pem = ssl.DER_cert_to_PEM_cert(ssl.PEM_cert_to_DER_cert(f.read()))

    # A certificate of one's own, its key apart or in the same file.
    for case, options in (("key apart", ["--tls-cert", own["server.pem"], "--tls-key", own["server-key.pem"]]),
                          ("key in the same file", ["--tls-cert", own["server-both.pem"]])):
        state = os.path.join(work, case.replace(" ", "-"))
        with Authority(script, state, *options) as authority:
            info = authority.info
            check(info is not None, "%s: the authority did not start" % case)
            if info is None:
                continue
            check(info["ca_file"] == options[1], "%s: ca_file %s" % (case, info["ca_file"]))
            check(shown_certificate(info["port"]) == own_pem, "%s: another certificate is shown" % case)
            check(not os.path.exists(os.path.join(state, "ca.pem")), "%s: a self-signed one was made too" % case)
            status, err = introduction(program, os.path.join(state, "seat"), info, own["ca.pem"])
            check(status == 0, "%s: introduction trusting the issuing CA: %d %s" % (case, status, err))

    # Names of one's choice; the first is the url's host.
    state = os.path.join(work, "names")
    with Authority(script, state, "--name", "authority.test", "--name", "127.0.0.1") as authority:
        check(authority.info["url"] == "https://authority.test:%d" % authority.info["port"],
              "names: url %s" % authority.info["url"])
        check(san_of(authority.info["ca_file"]) == ["authority.test", "127.0.0.1"],
              "names: certificate names %s" % san_of(authority.info["ca_file"]))

    # IPv6 loopback, where this machine has it.
    try:
        socket.socket(socket.AF_INET6).bind(("::1", 0))
        has_ipv6 = True
    except OSError:
        has_ipv6 = False
    if has_ipv6:
        state = os.path.join(work, "ipv6")
        with Authority(script, state, "--host", "::1") as authority:
            info = authority.info
            check(info["url"] == "https://[::1]:%d" % info["port"], "::1: url %s" % info["url"])
            check("::1" in san_of(info["ca_file"]), "::1: certificate names %s" % san_of(info["ca_file"]))
            status, err = introduction(program, os.path.join(state, "seat"), info, info["ca_file"])
            check(status == 0, "::1: introduction: %d %s" % (status, err))
    else:
        print("no IPv6 loopback here: the ::1 case is left out")

    # Refused before anything starts: exit status 2 and the reason.
    for options, reason in ((["--tls-key", own["server-key.pem"]], "--tls-key goes with --tls-cert"),
                            (["--tls-cert", own["server.pem"], "--name", "x.test"], "--tls-cert brings its own names"),
                            (["--host", "authority.test"], "--host must be an IP address"),
                            (["--lifetime", "0"], "--lifetime must be a positive number")):
        done = subprocess.run(["/usr/bin/python3", script, "--state-dir", os.path.join(work, "refused"), *options],
                              capture_output=True, text=True, timeout=60)
        check(done.returncode == 2 and reason in done.stderr and not done.stdout,
              "%s: status %d, %s" % (" ".join(options), done.returncode, done.stderr.strip()))

    # Every option says what it does.
    sys.path.insert(0, os.path.dirname(script))
    import introduction_authority
    for parser in (introduction_authority.service_parser(), introduction_authority.enrol_parser()):
        for action in parser._actions:
            check(bool(action.help), "%s: %s has no help" % (parser.prog, "/".join(action.option_strings)))

    if failures:
        print("%d failures; files kept in %s" % (len(failures), work))
        return 1
    subprocess.run(["rm", "-rf", work])
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
