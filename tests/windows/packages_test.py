#!/usr/bin/python3
"""The Windows packages the build makes (build-windows/packages): the ZIP, the MSI and the winget
manifest.

    packages_test.py same_program|winget|msi --build BUILD_DIR --version X.Y.Z

same_program  the program in the build folder, in the ZIP and in the MSI is one file, byte for
              byte (signed or not, it is signed once, before either package is made); the ZIP and
              the MSI carry the same files; the MSI installs per user, without elevation, into
              the user's own folders.
winget        the three manifest files: their names and types, the fields a winget source
              requires, the same identifier and version in each, the ZIP as a portable program
              under the command name tavrin-m47-k2d-e whose path is one the ZIP holds, and its
              SHA-256.
msi           under wine, in a copy of the prefix WINEPREFIX names, whose user has a store: an
              older version (made with the same recipe) installed, then replaced by the build's
              MSI, then refused over it; the program started by name from a new console; then
              uninstalled. The user's PATH gets the folder once, then not at all; nothing of the
              program stays; the store is untouched. Then, for a user with a PATH of their own,
              installed and uninstalled again: their entries stay, in front of the folder.
timestamp     the signing step with a time-stamping service (TAVRIN_SIGN_TIMESTAMP_URL): copies
              of the program and the MSI signed by cmake/windows_sign.cmake with a throwaway
              certificate, stamped by a service on loopback (openssl ts behind a small HTTP
              server), and both signature and stamp verified; the password is in no output.
"""

import argparse
import glob
import hashlib
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import zipfile

import yaml

from windows_support import HERE, SOURCE, Prefix, without_wine_notes

PROGRAM = "tavrin-m47-k2d-e.exe"
FILES = {PROGRAM, "README.md", "LICENSE", "THIRD_PARTY_NOTICES"}
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, name, ok, detail=""):
        print("%-64s %s" % (name, "ok" if ok else "FAILED"))
        if not ok:
            self.failures += 1
            if detail:
                print("    " + detail.replace("\n", "\n    "))
        return ok


def packages(build, version):
    folder = os.path.join(build, "packages")
    return (os.path.join(folder, "tavrin-m47-k2d-e-%s-win64.zip" % version),
            os.path.join(folder, "tavrin-m47-k2d-e-%s-x64.msi" % version), os.path.join(folder, "winget"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def zip_files(path):
    """{file name: bytes} of the files in the ZIP, with the folders they are in."""
    with zipfile.ZipFile(path) as archive:
        return {n: archive.read(n) for n in archive.namelist() if not n.endswith("/")}


def msi_table(msi, table):
    """The rows of one of the MSI's tables, as dicts (msiinfo export: names, types, key, rows)."""
    text = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True, check=True).stdout
    lines = text.splitlines()
    names = lines[0].split("\t")
    return [dict(zip(names, line.split("\t"))) for line in lines[3:]]


def msi_properties(msi):
    return {row["Property"]: row["Value"] for row in msi_table(msi, "Property")}


def test_same_program(args, checks):
    zip_path, msi, _ = packages(args.build, args.version)
    built = read(os.path.join(args.build, PROGRAM))
    zipped = zip_files(zip_path)
    in_zip = {os.path.basename(n): data for n, data in zipped.items()}
    with tempfile.TemporaryDirectory(prefix="tavrin-msi-") as work:
        subprocess.run(["msiextract", "-C", work, msi], capture_output=True, check=True)
        in_msi = {os.path.basename(p): read(p) for p in glob.glob(os.path.join(work, "**"), recursive=True)
                  if os.path.isfile(p)}
    checks.check("the ZIP holds the program and its three texts", set(in_zip) == FILES, repr(sorted(in_zip)))
    checks.check("the MSI holds the same files as the ZIP", in_msi == in_zip,
                 "MSI: %r\nZIP: %r" % (sorted(in_msi), sorted(in_zip)))
    checks.check("the program in the ZIP is the build folder's", in_zip.get(PROGRAM) == built)
    checks.check("the program in the MSI is the build folder's", in_msi.get(PROGRAM) == built)
    with tempfile.TemporaryDirectory(prefix="tavrin-signature-") as work:
        signed = subprocess.run(["osslsigncode", "extract-signature", "-in", os.path.join(args.build, PROGRAM),
                                 "-out", os.path.join(work, "signature")], capture_output=True).returncode == 0
    print("(the program is %s)" % ("signed" if signed else "not signed"))

    # Per user and without elevation: no ALLUSERS, the summary's word count says no elevation is
    # needed (bit 3), and every folder is under the user's local application data.
    properties = msi_properties(msi)
    checks.check("the MSI does not install for all users", "ALLUSERS" not in properties, repr(properties))
    summary = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True, check=True).stdout
    word_count = [int(line.split()[1]) for line in summary.splitlines() if line.startswith("Source:")]
    checks.check("the MSI needs no elevation", word_count and word_count[0] & 8, summary)
    parents = {row["Directory"]: row["Directory_Parent"] for row in msi_table(msi, "Directory")}
    component_folders = {row["Directory_"] for row in msi_table(msi, "Component")}

    def under_local_app_data(folder):
        while folder in parents and folder != "LocalAppDataFolder":
            folder = parents[folder]
        return folder == "LocalAppDataFolder"
    checks.check("every component is under LocalAppDataFolder",
                 all(under_local_app_data(f) for f in component_folders), repr(component_folders))


def test_winget(args, checks):
    zip_path, _, folder = packages(args.build, args.version)
    identifier = "Tavrin.tavrin-m47-k2d-e"
    names = {"version": identifier + ".yaml", "defaultLocale": identifier + ".locale.en-US.yaml",
             "installer": identifier + ".installer.yaml"}
    found = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if not checks.check("the manifest is three files named after the identifier", found == sorted(names.values()),
                        repr(found)):
        return
    manifests = {}
    for kind, name in names.items():
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            manifests[kind] = yaml.safe_load(f)
    # What each kind of manifest must have (the schemas' "required").
    required = {"version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
                "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                                  "License", "ShortDescription", "ManifestType", "ManifestVersion"],
                "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"]}
    for kind, manifest in manifests.items():
        missing = [k for k in required[kind] if not manifest.get(k)]
        checks.check("%s: has every required field" % kind, not missing, "missing: %r" % missing)
        checks.check("%s: its type, schema 1.9.0" % kind,
                     (manifest.get("ManifestType"), manifest.get("ManifestVersion")) == (kind, "1.9.0"),
                     repr((manifest.get("ManifestType"), manifest.get("ManifestVersion"))))
        checks.check("%s: the identifier and the project's version" % kind,
                     (manifest.get("PackageIdentifier"), str(manifest.get("PackageVersion"))) == (identifier, args.version),
                     repr((manifest.get("PackageIdentifier"), manifest.get("PackageVersion"))))
    checks.check("the default locale is the one the locale file is for",
                 manifests["version"].get("DefaultLocale") == manifests["defaultLocale"].get("PackageLocale") == "en-US")

    installer = manifests["installer"]
    checks.check("installer: a ZIP holding a portable program",
                 (installer.get("InstallerType"), installer.get("NestedInstallerType")) == ("zip", "portable"))
    nested = installer.get("NestedInstallerFiles") or []
    in_zip = set(zip_files(zip_path))
    paths = [n.get("RelativeFilePath", "").replace("\\", "/") for n in nested]
    checks.check("installer: one nested file, the program, a path the ZIP holds",
                 len(nested) == 1 and paths[0] in in_zip and paths[0].endswith("/" + PROGRAM),
                 "%r\nZIP: %r" % (nested, sorted(in_zip)))
    checks.check("installer: the command name tavrin-m47-k2d-e",
                 [n.get("PortableCommandAlias") for n in nested] == ["tavrin-m47-k2d-e"], repr(nested))
    entries = installer.get("Installers") or [{}]
    digest = hashlib.sha256(read(zip_path)).hexdigest().upper()
    checks.check("installer: one x64 installer with the ZIP's SHA-256",
                 len(entries) == 1 and entries[0].get("Architecture") == "x64"
                 and entries[0].get("InstallerSha256") == digest,
                 "%r\nZIP: %s" % (entries, digest))
    url = entries[0].get("InstallerUrl", "")
    checks.check("installer: an https URL ending in the ZIP's name",
                 url.startswith("https://") and url.endswith("/" + os.path.basename(zip_path)) and "{" not in url, url)


class Installed:
    """What an MSI left in the prefix: the install folder, the user's PATH and the product's key."""

    def __init__(self, prefix):
        self.prefix = prefix
        local = prefix.local_app_data()
        self.folder_windows = local + "\\Programs\\tavrin-m47-k2d-e"
        self.folder = prefix.unix_path(self.folder_windows)
        self.store = os.path.join(prefix.unix_path(local), "Tavrin")

    def user_path(self):
        code, out, _ = self.prefix.run(["reg", "query", "HKCU\\Environment", "/v", "PATH"])
        if code != 0:
            return None
        for line in out.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0].upper() == "PATH":
                return parts[2]
        return None

    def product_registered(self, product_code):
        # Wine keeps a per-user product's uninstall entry under HKLM, Windows under HKCU.
        return any(self.prefix.run(["reg", "query", root + "\\" + UNINSTALL + product_code])[0] == 0
                   for root in ("HKCU", "HKLM"))

    def program(self):
        path = os.path.join(self.folder, PROGRAM)
        return read(path) if os.path.exists(path) else None


def test_msi(args, checks):
    _, msi, _ = packages(args.build, args.version)
    built = os.path.join(args.build, PROGRAM)
    base = os.environ.get("WINEPREFIX")
    if not base or not os.path.isdir(base):
        sys.exit("WINEPREFIX must name the wine prefix to copy (scripts/test-windows makes it)")
    with tempfile.TemporaryDirectory(prefix="tavrin-msi-") as work, Prefix(base, work) as prefix:
        # An older version: the same recipe, a lower version, a program that differs by a byte at
        # its end (which Windows ignores), so what is installed shows which version put it there.
        older_program = os.path.join(work, "older", PROGRAM)
        os.makedirs(os.path.dirname(older_program))
        with open(older_program, "wb") as f:
            f.write(read(built) + b"\0")
        older = os.path.join(work, "older.msi")
        subprocess.run(["cmake", "-DVERSION=0.0.1", "-DMANUFACTURER=older", "-DPROGRAM=" + older_program,
                        "-DDOCS=" + SOURCE, "-DOUTPUT=" + older, "-P",
                        os.path.join(SOURCE, "cmake", "windows_msi.cmake")], check=True, capture_output=True)
        older_code = msi_properties(older)["ProductCode"]
        newer_code = msi_properties(msi)["ProductCode"]

        installed = Installed(prefix)
        os.makedirs(installed.store, exist_ok=True)
        store_file = os.path.join(installed.store, "seat.json")
        store_text = b'{"seat_id":"seat-a"}\n'
        with open(store_file, "wb") as f:
            f.write(store_text)

        def msiexec(*arguments):
            code, _, err = prefix.run(["msiexec"] + list(arguments))
            return code == 0, "exit %d: %s" % (code, err)

        def path_entries():
            value = installed.user_path()
            return None if value is None else [p.rstrip("\\").lower() for p in value.split(";") if p]

        def by_name():
            # From a new console, which reads the user's PATH from the registry as it starts.
            code, out, err = prefix.run(["cmd", "/c", "tavrin-m47-k2d-e"], cwd=work)
            return code, out, without_wine_notes(err)

        checks.check("the older version installs (msiexec /i /qn)", *msiexec("/i", older, "/qn"))
        checks.check("  it put its program in the user's programs folder", installed.program() == read(older_program))
        checks.check("the build's version installs over it", *msiexec("/i", msi, "/qn"))
        checks.check("  it replaced the older program", installed.program() == read(built))
        checks.check("  the older product is gone, the newer one registered",
                     not installed.product_registered(older_code) and installed.product_registered(newer_code))
        checks.check("  the user's PATH holds the folder once",
                     path_entries() == [installed.folder_windows.lower()], repr(installed.user_path()))
        ok, detail = msiexec("/i", older, "/qn")
        checks.check("the older version is refused over the newer one",
                     not ok and installed.program() == read(built) and installed.product_registered(newer_code),
                     detail)

        got = by_name()
        want_code, want_out, want_err = prefix.run([built], cwd=work)
        want = (want_code, want_out, without_wine_notes(want_err))
        checks.check("a new console runs the installed program by name", got == want and want_code == 1,
                     "by name: %r\nbuilt: %r" % (got, want))

        checks.check("it uninstalls (msiexec /x /qn)", *msiexec("/x", msi, "/qn"))
        left = os.listdir(installed.folder) if os.path.isdir(installed.folder) else None
        checks.check("  the program's folder is gone", left is None, repr(left))
        checks.check("  the user's PATH is gone with it (they had none)", installed.user_path() is None,
                     repr(installed.user_path()))
        checks.check("  the product's registry entries are gone",
                     not installed.product_registered(newer_code)
                     and prefix.run(["reg", "query", "HKCU\\Software\\tavrin-m47-k2d-e"])[0] != 0)
        checks.check("  the store is untouched", os.path.exists(store_file) and read(store_file) == store_text
                     and os.listdir(installed.store) == ["seat.json"])
        got = by_name()
        checks.check("  a new console no longer finds it", got[0] != 0 and "RUNNING" not in got[1], repr(got))

        # A user with a PATH of their own: the folder goes after their entries and the uninstall
        # leaves those as they were. (Wine's uninstall leaves the separator before the folder.)
        own = ["c:\\users\\own tools", "c:\\bin"]
        prefix.reg_add("HKCU\\Environment", "PATH", ";".join(own), "REG_EXPAND_SZ")
        checks.check("with a PATH of the user's own, it installs", *msiexec("/i", msi, "/qn"))
        checks.check("  the folder goes after the user's entries",
                     path_entries() == own + [installed.folder_windows.lower()], repr(installed.user_path()))
        checks.check("  and it uninstalls", *msiexec("/x", msi, "/qn"))
        checks.check("  leaving the user's entries as they were", path_entries() == own, repr(installed.user_path()))

TSA_CONFIG = """[tsa]
default_tsa = stamps
[stamps]
serial = %(dir)s/serial
crypto_device = builtin
signer_cert = %(dir)s/tsa.pem
signer_key = %(dir)s/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


class TimeStampingService:
    """An RFC 3161 service on loopback: each POSTed request answered by `openssl ts -reply` with a
    self-signed time-stamping certificate (tsa.pem in the folder given)."""

    def __init__(self, folder):
        self.folder = folder
        self.requests = 0
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-sha256",
                        "-keyout", os.path.join(folder, "tsa.key"), "-out", os.path.join(folder, "tsa.pem"),
                        "-subj", "/CN=tavrin-m47-k2d-e throwaway time stamps",
                        "-addext", "extendedKeyUsage=critical,timeStamping"], check=True, capture_output=True)
        with open(os.path.join(folder, "serial"), "w") as f:
            f.write("01\n")
        with open(os.path.join(folder, "tsa.cnf"), "w") as f:
            f.write(TSA_CONFIG % {"dir": folder})
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = os.path.join(folder, "query.tsq")
                reply = os.path.join(folder, "reply.tsr")
                with open(query, "wb") as f:
                    f.write(self.rfile.read(int(self.headers.get("Content-Length", 0))))
                done = subprocess.run(["openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                                       "-queryfile", query, "-out", reply], capture_output=True)
                if done.returncode != 0:
                    self.send_error(500, done.stderr.decode(errors="replace")[:200])
                    return
                service.requests += 1
                body = read(reply)
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def test_timestamp(args, checks):
    _, msi, _ = packages(args.build, args.version)
    with tempfile.TemporaryDirectory(prefix="tavrin-timestamp-") as work:
        certificates = os.path.join(work, "certificates")
        subprocess.run(["sh", os.path.join(HERE, "signing_certificate.sh"), certificates], check=True)
        password = read(os.path.join(certificates, "password")).strip().decode()
        service = TimeStampingService(work)
        try:
            for name, original in [("the program", os.path.join(args.build, PROGRAM)), ("the MSI", msi)]:
                # An unsigned copy (the build's may be signed already).
                copy = os.path.join(work, os.path.basename(original))
                if subprocess.run(["osslsigncode", "remove-signature", "-in", original, "-out", copy],
                                  capture_output=True).returncode != 0:
                    shutil.copyfile(original, copy)
                before = service.requests
                signed = subprocess.run(
                    ["cmake", "-DFILE=" + copy, "-DPFX=" + os.path.join(certificates, "signing.p12"),
                     "-DPASSWORD_FILE=" + os.path.join(certificates, "password"), "-DTIMESTAMP_URL=" + service.url,
                     "-P", os.path.join(SOURCE, "cmake", "windows_sign.cmake")], capture_output=True, text=True)
                checks.check("%s: signed and stamped" % name, signed.returncode == 0 and service.requests > before,
                             signed.stdout + signed.stderr)
                checks.check("%s: the password is in no output" % name,
                             password not in signed.stdout + signed.stderr)
                verified = subprocess.run(["osslsigncode", "verify", "-CAfile", os.path.join(certificates, "ca.pem"),
                                           "-TSA-CAfile", os.path.join(work, "tsa.pem"), "-in", copy],
                                          capture_output=True, text=True)
                checks.check("%s: signature and time stamp verified" % name,
                             verified.returncode == 0 and "Timestamp Server Signature verification: ok" in verified.stdout,
                             verified.stdout + verified.stderr)
        finally:
            service.close()


TESTS = {"same_program": test_same_program, "winget": test_winget, "msi": test_msi, "timestamp": test_timestamp}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(TESTS))
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    checks = Checks()
    TESTS[args.case](args, checks)
    print("%d failed" % checks.failures)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
