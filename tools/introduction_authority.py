#!/usr/bin/python3
"""An introduction authority: an HTTPS service that answers POST /v1/introduction/create with a
freshly signed AlmAuthorizedIntroduction for the seat named in the request body
{"seat_id": "..."}. Seats on other machines reach it when it listens on an address of theirs
(--host, --name); the tests start it on 127.0.0.1.

    introduction_authority.py [--host ADDRESS] [--port N] [--name NAME]... [--tls-cert FILE
                              [--tls-key FILE]] [--state-dir DIR] [--key KEYFILE] [--issuer X]
                              [--entitlement Y] [--lifetime S] [--require-seat-certificate]
                              [--verbose]
    introduction_authority.py enrol --state-dir DIR --store STORE --seat-id ID
                              [--key-type ecdsa-p256|ed25519] [--days N]

It listens on --host (127.0.0.1) and --port (one the system picks). Unless --tls-cert names a
certificate of one's own, on start it makes a self-signed certificate (DIR/ca.pem, the file a
client trusts; its key DIR/tls-key.pem) for the --name values, DNS names or IP addresses
(127.0.0.1 and localhost without any), and for --host when that is one address. Unless --key
names an existing key file it makes a new Ed25519 authority key (DIR/authority-key.pem), which
later starts with the same DIR keep. When it listens it prints one JSON line on stdout and writes the
same object to DIR/authority.json:
    {"port": N, "url": "https://NAME:N", "public_key": "<base64>", "ca_file": "DIR/ca.pem",
     "pid": P}
NAME is the first --name, else --host when that is one address, else 127.0.0.1. url, public_key
and ca_file are a seat's TAVRIN_INTRODUCTION_SERVICE_URL, TAVRIN_INTRODUCTION_PUBLIC_KEY and
TAVRIN_CA_FILE. Every request is appended as one JSON line to DIR/requests.jsonl (path, content
type, body, and the common name of the client certificate the seat presented, or null), and every
TCP connection accepted as one line to DIR/connections.jsonl, before any TLS. It runs until it is
stopped (SIGTERM or SIGINT).

Seat certificates. The authority keeps a client CA in DIR (client-ca.pem, the CA's certificate;
client-ca-key.pem, its key followed by that certificate), made when first needed. `enrol` issues a
certificate from it for one seat: a new key (ECDSA P-256 unless --key-type says ed25519) whose
certificate's subject is CN=<seat id>, for client authentication only, valid for --days (365). It
writes STORE/seat-cert.pem, STORE/seat-key.pem (PKCS#8, mode 0600) and, unless it is there naming
the same seat, STORE/seat.json; STORE is the seat's local store, LOCALAPPDATA/Tavrin. It refuses
a store that already holds a seat certificate or key, or a seat.json naming another seat.

With --require-seat-certificate the service asks every client for a certificate and verifies a
presented one against the client CA during the TLS handshake (a certificate the CA did not issue
ends the handshake); a request without a certificate, or whose certificate's subject is not
CN=<the body's seat_id>, is answered 403 with a JSON error body, whatever the behaviour below.
The object printed at start then also holds "client_ca_file".

Behaviours for tests are chosen by path segments in front of /v1/introduction/create, i.e. by the
base URL the client is given:
    expired            validity window already over
    other-seat         the introduction names another seat than the requesting one
    unsafe-id          an introduction id that is not file-name safe ("../escape-<hex>")
    fixed-id/<id>      this introduction id every time
    at/<unix>          issued at that time, with a nonce made from it: together with fixed-id, every
                       request for the same seat gets the same bytes
    pretty             the envelope written indented with a final line end
    size/<n>           padded (with an unsigned extra member) to exactly n bytes
    endless            a 200 answer whose body never ends (no length is given; only the client
                       leaving stops it)
    status/<code>/<percent-encoded body>
                       answer with that status and body instead (the body may be empty)
e.g. https://127.0.0.1:N/fixed-id/intro-1/pretty/v1/introduction/create
"""

import argparse
import datetime
import http.server
import ipaddress
import json
import os
import signal
import socket
import ssl
import sys
import tempfile
import threading
import time
import urllib.parse
import uuid

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

# The signer sits beside this file; installed, this file is reached through a link in the
# program folder, and nothing is compiled into the folder the package owns.
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
sys.dont_write_bytecode = True
import introduction_signer as signer  # noqa: E402

ENDPOINT = "/v1/introduction/create"


def private_key_pem(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def write_new(path, data, mode=0o644):
    """Creates the file, which must not exist yet, with exactly that mode."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
    try:
        os.fchmod(fd, mode)
        os.write(fd, data)
        os.fsync(fd)
    finally:
        os.close(fd)


def self_signed(key, common_name, days):
    """A certificate builder for `key` issued to itself, valid from five minutes ago for `days` days."""
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])
    now = datetime.datetime.now(datetime.timezone.utc)
    return (
        x509.CertificateBuilder()
        .subject_name(name)
        .issuer_name(name)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5))
        .not_valid_after(now + datetime.timedelta(days=days))
    )


def client_ca(state_dir):
    """The client CA's key and certificate, made on first use. Made under a temporary name and
    linked into place, so two processes starting at once agree on one CA."""
    combined = os.path.join(state_dir, "client-ca-key.pem")
    if not os.path.exists(combined):
        key = ec.generate_private_key(ec.SECP256R1())
        cert = (
            self_signed(key, "Local introduction authority seat CA", days=3650)
            .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
            .add_extension(
                x509.KeyUsage(digital_signature=False, content_commitment=False, key_encipherment=False,
                              data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                              encipher_only=False, decipher_only=False),
                critical=True,
            )
            .sign(key, hashes.SHA256())
        )
        temporary = "%s.%d.tmp" % (combined, os.getpid())
        write_new(temporary, private_key_pem(key) + cert.public_bytes(serialization.Encoding.PEM), 0o600)
        try:
            os.link(temporary, combined)
        except FileExistsError:
            pass
        finally:
            os.unlink(temporary)
    with open(combined, "rb") as f:
        data = f.read()
    key = serialization.load_pem_private_key(data, password=None)
    cert = x509.load_pem_x509_certificate(data[data.index(b"-----BEGIN CERTIFICATE-----"):])
    cert_path = os.path.join(state_dir, "client-ca.pem")
    pem = cert.public_bytes(serialization.Encoding.PEM)
    if not os.path.exists(cert_path) or open(cert_path, "rb").read() != pem:
        temporary = "%s.%d.tmp" % (cert_path, os.getpid())
        with open(temporary, "wb") as f:
            f.write(pem)
        os.replace(temporary, cert_path)
    return key, cert, cert_path


def issue_seat_certificate(ca_key, ca_cert, seat_id, key_type, days):
    """A new seat key and its certificate: CN=<seat id>, client authentication only."""
    key = ed25519.Ed25519PrivateKey.generate() if key_type == "ed25519" else ec.generate_private_key(ec.SECP256R1())
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (
        x509.CertificateBuilder()
        .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, seat_id)]))
        .issuer_name(ca_cert.subject)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5))
        .not_valid_after(now + datetime.timedelta(days=days))
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(
            x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                          data_encipherment=False, key_agreement=False, key_cert_sign=False, crl_sign=False,
                          encipher_only=False, decipher_only=False),
            critical=True,
        )
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.CLIENT_AUTH]), critical=False)
        .sign(ca_key, hashes.SHA256())
    )
    return key, cert


def enrol_parser():
    parser = argparse.ArgumentParser(
        prog=os.path.basename(sys.argv[0]) + " enrol",
        description="Provision a seat: write its seat.json and a seat certificate and key, issued by "
                    "the authority's client CA, into the seat's local store. A seat is enrolled once; "
                    "the store keeps the files.",
        epilog="The authority must then be started with the same --state-dir and, to answer only "
               "enrolled seats, --require-seat-certificate.")
    parser.add_argument("--state-dir", required=True, metavar="DIR",
                        help="the authority's state folder, which keeps the client CA (made on first use)")
    parser.add_argument("--store", required=True,
                        help="the seat's local store: the folder LOCALAPPDATA names, then Tavrin "
                             "(made if missing)")
    parser.add_argument("--seat-id", required=True, metavar="ID",
                        help="the seat's id: written to seat.json and named by the certificate (CN=ID)")
    parser.add_argument("--key-type", choices=["ecdsa-p256", "ed25519"], default="ecdsa-p256",
                        help="the seat key's type (default: %(default)s)")
    parser.add_argument("--days", type=int, default=365, metavar="N",
                        help="the certificate's validity in days (default: %(default)s)")
    return parser


def enrol(argv):
    parser = enrol_parser()
    args = parser.parse_args(argv)
    if not args.seat_id.strip():
        parser.error("--seat-id must not be blank")

    os.makedirs(args.state_dir, exist_ok=True)
    os.makedirs(args.store, exist_ok=True)
    cert_path = os.path.join(args.store, "seat-cert.pem")
    key_path = os.path.join(args.store, "seat-key.pem")
    seat_path = os.path.join(args.store, "seat.json")
    for path in (cert_path, key_path):
        if os.path.lexists(path):
            sys.exit("enrol: %s exists; this store is enrolled already" % path)
    if os.path.lexists(seat_path):
        with open(seat_path, encoding="utf-8") as f:
            named = json.load(f).get("seat_id")
        if named != args.seat_id:
            sys.exit("enrol: %s names seat %r, not %r" % (seat_path, named, args.seat_id))
    else:
        write_new(seat_path, (json.dumps({"seat_id": args.seat_id}) + "\n").encode("utf-8"))

    ca_key, ca_cert, _ = client_ca(args.state_dir)
    key, cert = issue_seat_certificate(ca_key, ca_cert, args.seat_id, args.key_type, args.days)
    write_new(key_path, private_key_pem(key), 0o600)
    write_new(cert_path, cert.public_bytes(serialization.Encoding.PEM))
    print(json.dumps({"seat_id": args.seat_id, "certificate": os.path.abspath(cert_path),
                      "key": os.path.abspath(key_path), "seat_file": os.path.abspath(seat_path)}))
    return 0


def ip_address_or_none(text):
    try:
        return ipaddress.ip_address(text)
    except ValueError:
        return None


def subject_alternative_name(name):
    address = ip_address_or_none(name)
    return x509.IPAddress(address) if address is not None else x509.DNSName(name)


def reusable_certificate(cert_path, key_path, names):
    """Whether the certificate and key a previous start left are a pair, still valid for a day, and
    for exactly these names: then the seats keep trusting the ca.pem they were given."""
    try:
        with open(cert_path, "rb") as f:
            cert = x509.load_pem_x509_certificate(f.read())
        with open(key_path, "rb") as f:
            key = serialization.load_pem_private_key(f.read(), password=None)
        san = cert.extensions.get_extension_for_class(x509.SubjectAlternativeName).value
    except (OSError, ValueError, x509.ExtensionNotFound):
        return False
    public = serialization.PublicFormat.SubjectPublicKeyInfo
    if key.public_key().public_bytes(serialization.Encoding.PEM, public) != \
            cert.public_key().public_bytes(serialization.Encoding.PEM, public):
        return False
    tomorrow = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=1)
    not_after = cert.not_valid_after.replace(tzinfo=datetime.timezone.utc)  # naive, in UTC
    return not_after > tomorrow and list(san) == [subject_alternative_name(n) for n in names]


def replace_file(path, data, mode):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    write_new(temporary, data, mode)
    os.replace(temporary, path)


def write_self_signed_certificate(cert_path, key_path, names):
    """The service's certificate for `names`, made unless a previous start left one for them."""
    if reusable_certificate(cert_path, key_path, names):
        return
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (
        self_signed(key, "Local introduction authority", days=365)
        .add_extension(x509.SubjectAlternativeName([subject_alternative_name(n) for n in names]), critical=False)
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .sign(key, hashes.SHA256())
    )
    replace_file(key_path, private_key_pem(key), 0o600)
    replace_file(cert_path, cert.public_bytes(serialization.Encoding.PEM), 0o644)


class Behaviour:
    """What the path in front of the endpoint asks for."""

    def __init__(self, prefix):
        self.expired = self.other_seat = self.unsafe_id = self.pretty = self.endless = False
        self.fixed_id = self.size = self.status = self.issued_at = None
        self.status_body = b""
        segments = [s for s in prefix.split("/") if s]
        i = 0
        while i < len(segments):
            word = segments[i]
            i += 1
            if word == "expired":
                self.expired = True
            elif word == "other-seat":
                self.other_seat = True
            elif word == "unsafe-id":
                self.unsafe_id = True
            elif word == "pretty":
                self.pretty = True
            elif word == "endless":
                self.endless = True
            elif word == "fixed-id" and i < len(segments):
                self.fixed_id = urllib.parse.unquote(segments[i])
                i += 1
            elif word == "at" and i < len(segments):
                self.issued_at = int(segments[i])
                i += 1
            elif word == "size" and i < len(segments):
                self.size = int(segments[i])
                i += 1
            elif word == "status" and i < len(segments):
                self.status = int(segments[i])
                rest = "/".join(segments[i + 1:])
                self.status_body = urllib.parse.unquote_to_bytes(rest)
                i = len(segments)
            else:
                raise ValueError("unknown behaviour: " + word)


def common_names(peer_certificate):
    """The commonName values of a verified peer certificate's subject (getpeercert's form)."""
    if not peer_certificate:
        return []
    return [value for rdn in peer_certificate.get("subject", ()) for (name, value) in rdn if name == "commonName"]


class Authority:
    def __init__(self, key, issuer, entitlement, lifetime, state_dir, require_seat_certificate):
        self.key = key
        self.issuer = issuer
        self.entitlement = entitlement
        self.lifetime = lifetime
        self.requests_log = os.path.join(state_dir, "requests.jsonl")
        self.connections_log = os.path.join(state_dir, "connections.jsonl")
        self.require_seat_certificate = require_seat_certificate
        self.lock = threading.Lock()

    def append(self, log, record):
        with self.lock, open(log, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")

    def log_request(self, path, content_type, body, seat_certificate):
        self.append(self.requests_log, {"path": path, "content_type": content_type,
                                        "body": body.decode("utf-8", "replace"),
                                        "seat_certificate": seat_certificate})

    def log_connection(self, client_address):
        self.append(self.connections_log, {"client": "%s:%d" % client_address[:2]})

    def introduction_for(self, seat_id, behaviour):
        now = int(time.time())
        intro_id = behaviour.fixed_id or "intro-" + uuid.uuid4().hex
        if behaviour.unsafe_id:
            intro_id = "../escape-" + uuid.uuid4().hex
        issued = now - 2 * self.lifetime if behaviour.expired else now
        fixed = {}
        if behaviour.issued_at is not None:
            issued = behaviour.issued_at
            fixed["nonce"] = "nonce-at-%d" % issued
        intro = signer.make_introduction(
            seat_id + "-other" if behaviour.other_seat else seat_id,
            introduction_id=intro_id,
            lifetime=self.lifetime,
            now=issued,
            **fixed,
        )
        envelope = signer.sign_envelope(self.key, intro, self.issuer, self.entitlement)
        if behaviour.size is None:
            text = signer.dump_envelope(envelope, behaviour.pretty) + ("\n" if behaviour.pretty else "")
            return 200, text.encode("utf-8")
        envelope["padding"] = ""
        base = len(signer.dump_envelope(envelope, behaviour.pretty).encode("utf-8"))
        if behaviour.size < base:
            return 500, b'{"error":"size too small for an introduction"}'
        envelope["padding"] = "x" * (behaviour.size - base)
        return 200, signer.dump_envelope(envelope, behaviour.pretty).encode("utf-8")


def make_handler(authority, verbose):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "LocalIntroductionAuthority/1"

        def log_message(self, fmt, *args):
            if verbose:
                sys.stderr.write("authority: " + (fmt % args) + "\n")

        def reply(self, status, body, content_type="application/json"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def reply_endless(self):
            # HTTP/1.0 without a length: the body lasts until the connection closes.
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            chunk = b"[" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:  # the client has gone (reset, broken pipe, TLS closed)
                pass
            self.close_connection = True

        def request_seat_id(self, content_type, body):
            """The body's seat_id, or the status and body of the answer refusing it."""
            if content_type.split(";")[0].strip().lower() != "application/json":
                return None, (415, b'{"error":"expected application/json"}')
            try:
                request = json.loads(body.decode("utf-8"))
            except (UnicodeDecodeError, ValueError):
                return None, (400, b'{"error":"request is not JSON"}')
            seat_id = request.get("seat_id") if isinstance(request, dict) else None
            if not isinstance(seat_id, str) or not seat_id.strip():
                return None, (400, b'{"error":"seat_id required"}')
            return seat_id, None

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length)
            path = urllib.parse.urlsplit(self.path).path
            content_type = self.headers.get("Content-Type", "")
            # Verified against the client CA during the handshake when one was presented.
            names = common_names(self.connection.getpeercert())
            authority.log_request(path, content_type, body, names[0] if len(names) == 1 else None)
            if not path.endswith(ENDPOINT):
                return self.reply(404, b'{"error":"not found"}')
            if authority.require_seat_certificate:
                seat_id, refusal = self.request_seat_id(content_type, body)
                if refusal:
                    return self.reply(*refusal)
                if not names:
                    return self.reply(403, b'{"error":"seat certificate required"}')
                if names != [seat_id]:
                    return self.reply(403, b'{"error":"seat certificate names another seat"}')
            try:
                behaviour = Behaviour(path[: -len(ENDPOINT)])
            except ValueError as e:
                return self.reply(404, json.dumps({"error": str(e)}).encode("utf-8"))
            if behaviour.status is not None:
                return self.reply(behaviour.status, behaviour.status_body)
            if behaviour.endless:
                return self.reply_endless()
            seat_id, refusal = self.request_seat_id(content_type, body)
            if refusal:
                return self.reply(*refusal)
            status, text = authority.introduction_for(seat_id, behaviour)
            self.reply(status, text)

    return Handler


class TlsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context, authority):
        if ":" in address[0]:
            self.address_family = socket.AF_INET6
        super().__init__(address, handler)
        self.context = context
        self.authority = authority

    def finish_request(self, request, client_address):
        self.authority.log_connection(client_address)
        # The handshake happens in the request's own thread, so a client that refuses the
        # certificate or stalls never holds up the others.
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(tls, client_address)


DEFAULT_NAMES = ["127.0.0.1", "localhost"]


def service_parser():
    prog = os.path.basename(sys.argv[0])
    parser = argparse.ArgumentParser(
        usage="%(prog)s [options]\n       %(prog)s enrol --state-dir DIR --store STORE --seat-id ID [options]",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        description="""\
An introduction authority: an HTTPS service that signs each seat's introduction
with its Ed25519 key. It runs until it is stopped (Ctrl+C or SIGTERM).

When it listens it prints one JSON line (also written to DIR/authority.json).
Each seat takes three settings from it:
  url         TAVRIN_INTRODUCTION_SERVICE_URL
  public_key  TAVRIN_INTRODUCTION_PUBLIC_KEY
  ca_file     TAVRIN_CA_FILE (copy the file to the seat's machine)

"%(prog)s enrol --help" tells how a seat is provisioned with a
certificate from the authority's client CA.""" % {"prog": prog},
        epilog="""\
Two machines, A and B, and the authority on a third that both reach at
192.0.2.10 (TCP port 8443 open to them):
  %(prog)s enrol --state-dir auth --store seat-a/Tavrin --seat-id seat-a
  %(prog)s enrol --state-dir auth --store seat-b/Tavrin --seat-id seat-b
  %(prog)s --state-dir auth --host 0.0.0.0 --name 192.0.2.10 \\
      --port 8443 --require-seat-certificate
Copy the folder seat-a to A and seat-b to B, and auth/ca.pem to both. On A:
  export LOCALAPPDATA=$PWD/seat-a TAVRIN_CA_FILE=$PWD/ca.pem \\
      TAVRIN_INTRODUCTION_SERVICE_URL=https://192.0.2.10:8443 \\
      TAVRIN_INTRODUCTION_PUBLIC_KEY=<the JSON line's public_key>
and the same on B with seat-b.""" % {"prog": prog})
    parser.add_argument("--host", default="127.0.0.1", metavar="ADDRESS",
                        help="the address to listen on: 0.0.0.0 (or ::) for every interface, so that "
                             "other machines reach it, or one address of this machine "
                             "(default: %(default)s, this machine only)")
    parser.add_argument("--port", type=int, default=0, metavar="N",
                        help="the TCP port to listen on (default: one the system picks; the JSON line "
                             "says which)")
    parser.add_argument("--name", action="append", default=[], metavar="NAME",
                        help="a DNS name or IP address by which the seats reach this service, written "
                             "into the self-signed certificate; may be given more than once; the first "
                             "is the url's host (default: 127.0.0.1 and localhost; the --host address, "
                             "when it is one, is always added)")
    parser.add_argument("--tls-cert", metavar="FILE",
                        help="serve this certificate (PEM, the chain after it) instead of a self-signed "
                             "one; ca_file is then this file")
    parser.add_argument("--tls-key", metavar="FILE",
                        help="the --tls-cert certificate's key (PEM, unencrypted; default: read from "
                             "the --tls-cert file)")
    parser.add_argument("--state-dir", metavar="DIR",
                        help="the folder of the authority's key, certificates, client CA and logs; "
                             "start it again with the same one to keep its public key and seats "
                             "(default: a new temporary folder)")
    parser.add_argument("--key", metavar="KEYFILE",
                        help="the Ed25519 signing key (PEM), made there when missing (default: "
                             "DIR/authority-key.pem)")
    parser.add_argument("--issuer", default="alm-local", metavar="X",
                        help="the alm_issuer_id every introduction is signed with (default: %(default)s)")
    parser.add_argument("--entitlement", default="entitlement-local", metavar="Y",
                        help="the seat_entitlement_id every introduction is signed with "
                             "(default: %(default)s)")
    parser.add_argument("--lifetime", type=int, default=300, metavar="SECONDS",
                        help="how long an introduction stays valid after it is issued: present, accept "
                             "and decline refuse it after that (default: %(default)s, 5 minutes)")
    parser.add_argument("--require-seat-certificate", action="store_true",
                        help="answer only seats presenting a certificate of the client CA (see enrol) "
                             "that names them")
    parser.add_argument("--verbose", action="store_true", help="log each request on standard error")
    return parser


def is_one_address(host):
    address = ip_address_or_none(host)
    return address is not None and not address.is_unspecified


def url_host(name):
    address = ip_address_or_none(name)
    return "[%s]" % name if address is not None and address.version == 6 else name


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if argv[:1] == ["enrol"]:
        return enrol(argv[1:])
    parser = service_parser()
    args = parser.parse_args(argv)
    if args.lifetime <= 0:
        parser.error("--lifetime must be a positive number of seconds")
    if args.tls_key and not args.tls_cert:
        parser.error("--tls-key goes with --tls-cert")
    if args.tls_cert and args.name:
        parser.error("--name goes into the self-signed certificate; --tls-cert brings its own names")
    if ip_address_or_none(args.host) is None:
        parser.error("--host must be an IP address: %r" % args.host)

    state_dir = args.state_dir or tempfile.mkdtemp(prefix="introduction-authority-")
    os.makedirs(state_dir, exist_ok=True)
    key_path = args.key or os.path.join(state_dir, "authority-key.pem")
    if os.path.exists(key_path):
        key = signer.load_private_key(key_path)
    else:
        key = signer.generate_private_key()
        write_new(key_path, private_key_pem(key), 0o600)

    names = args.name or list(DEFAULT_NAMES)
    if is_one_address(args.host) and args.host not in names:
        names.append(args.host)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if args.tls_cert:
        cert_path = args.tls_cert
        context.load_cert_chain(args.tls_cert, args.tls_key)
    else:
        cert_path = os.path.join(state_dir, "ca.pem")
        tls_key_path = os.path.join(state_dir, "tls-key.pem")
        write_self_signed_certificate(cert_path, tls_key_path, names)
        context.load_cert_chain(cert_path, tls_key_path)
    client_ca_file = None
    if args.require_seat_certificate:
        _, _, client_ca_file = client_ca(state_dir)
        context.verify_mode = ssl.CERT_OPTIONAL
        context.load_verify_locations(cafile=client_ca_file)

    authority = Authority(key, args.issuer, args.entitlement, args.lifetime, state_dir,
                          args.require_seat_certificate)
    server = TlsServer((args.host, args.port), make_handler(authority, args.verbose), context, authority)
    port = server.server_address[1]
    if args.name:
        shown = args.name[0]
    elif is_one_address(args.host):
        shown = args.host
    else:
        shown = "127.0.0.1"
    info = {
        "port": port,
        "url": "https://%s:%d" % (url_host(shown), port),
        "public_key": signer.public_key_b64(key),
        "ca_file": os.path.abspath(cert_path),
        "pid": os.getpid(),
    }
    if client_ca_file:
        info["client_ca_file"] = os.path.abspath(client_ca_file)
    with open(os.path.join(state_dir, "authority.json"), "w", encoding="utf-8") as f:
        json.dump(info, f)
    print(json.dumps(info), flush=True)

    def stop(signum, frame):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
