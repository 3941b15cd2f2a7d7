#!/usr/bin/python3
"""Two seats on two machines introduced to each other through an authority on a third, as a user
does it: each seat behind its own NAT router (network namespaces the test creates), the
authority on the public side between them, reached over the routers and never over loopback.

  two_machines_test.py PROGRAM AUTHORITY

Each "machine" has a folder of its own; what goes from one to another is copied there, as a user
carries a file. The steps:
  - on the authority's machine, enrol seat-a and seat-b, and start the authority for every
    interface, named by its public address, answering only enrolled seats;
  - copy each seat's store to its machine with the authority's ca.pem, and set LOCALAPPDATA and
    the three settings from the authority's JSON line;
  - A: `introduction`; its .json is carried to B; B: `present` (also on the .svg, which is no
    introduction file), then `accept`; and the same from B to A;
  - A declines a second introduction of B's;
  - an authority with a short --lifetime: B presents A's introduction after it has expired.
Then each contacts store holds exactly one relationship, naming its own seat and the other's and
the introduction it came from. Exit status 77 (skipped) without root.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "netns"))
import nat_topology  # noqa: E402

PORT = "8443"
SHORT_PORT = "8444"
SHORT_LIFETIME = 3


class Failure(Exception):
    pass


def check(condition, what, output=""):
    if not condition:
        raise Failure(what + ("\n" + output if output else ""))


def lines_of(text):
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)


class Authority:
    """The authority started in its namespace; its first line says where it listens."""

    def __init__(self, namespace, program, folder, *options):
        self.process = subprocess.Popen(["ip", "netns", "exec", namespace, "/usr/bin/python3", program,
                                         "--state-dir", "auth", *options],
                                        cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.process.stdout.readline()
        if not line:
            self.stop()
            raise Failure("the authority did not start: " + self.process.stderr.read().decode())
        self.info = json.loads(line)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()


class Machine:
    """A seat's machine: its namespace, its folder, and the settings its user exported."""

    def __init__(self, name, namespace, folder, program):
        self.name, self.namespace, self.folder, self.program = name, namespace, folder, program
        os.makedirs(folder)
        self.env = None

    def settings_from(self, authority_info, carried_ca_file):
        self.env = dict(os.environ, LOCALAPPDATA=os.path.join(self.folder, self.name),
                        TAVRIN_INTRODUCTION_SERVICE_URL=authority_info["url"],
                        TAVRIN_INTRODUCTION_PUBLIC_KEY=authority_info["public_key"],
                        TAVRIN_CA_FILE=carried_ca_file)

    def run(self, *args, env=None):
        done = subprocess.run(["ip", "netns", "exec", self.namespace, self.program, *args], cwd=self.folder,
                              env=env or self.env, capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout, done.stderr

    def ok(self, *args, env=None):
        status, out, err = self.run(*args, env=env)
        check(status == 0, "%s: %s ended with %d" % (self.name, " ".join(args), status), out + err)
        return lines_of(out)

    def receive(self, path):
        """Carries a file here, as a user would, and gives its path on this machine."""
        carried = os.path.join(self.folder, os.path.basename(path))
        shutil.copyfile(path, carried)
        return carried

    def contacts(self):
        folder = os.path.join(self.folder, self.name, "Tavrin", "Contacts")
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        return folder, names


def introduce(sender, receiver):
    """The camera-less route: sender's `introduction`, its .json carried, receiver's present and
    accept. Gives the introduction's id."""
    made = sender.ok("introduction")
    json_path, qr_path = made["INTRODUCTION_JSON_PATH"], made["INTRODUCTION_QR_PATH"]
    check(json_path.endswith(".json") and qr_path.endswith(".svg") and os.path.isfile(qr_path),
          "%s: introduction files: %s %s" % (sender.name, json_path, qr_path))
    carried = receiver.receive(json_path)

    # The picture is for a camera: given to present, it is no introduction file.
    status, out, err = receiver.run("present", receiver.receive(qr_path))
    check(status == 1 and err.startswith("Error: JSON") and "REMOTE_INTRODUCTION_VERIFIED" not in out,
          "%s: present of the .svg: status %d" % (receiver.name, status), out + err)

    shown = receiver.ok("present", carried)
    check(shown.get("REMOTE_INTRODUCTION_VERIFIED") == "TRUE" and shown.get("REMOTE_SEAT_ID") == sender.name
          and shown.get("INTRODUCTION_ID") == made["INTRODUCTION_ID"]
          and shown.get("CONTACT_RELATIONSHIP_ESTABLISHED") == "FALSE",
          "%s: present of %s's introduction" % (receiver.name, sender.name), str(shown))
    check(receiver.contacts()[1] == [], "%s: present stored a contact" % receiver.name)
    accepted = receiver.ok("accept", carried)
    check(accepted.get("CONTACT_RELATIONSHIP_ESTABLISHED") == "TRUE"
          and accepted.get("LOCAL_SEAT_ID") == receiver.name and accepted.get("REMOTE_SEAT_ID") == sender.name,
          "%s: accept of %s's introduction" % (receiver.name, sender.name), str(accepted))
    return made["INTRODUCTION_ID"], accepted["RELATIONSHIP_PATH"]


def check_contact(machine, other, introduction_id, relationship_path):
    folder, names = machine.contacts()
    check(len(names) == 1 and os.path.join(folder, names[0]) == relationship_path,
          "%s: contacts store holds %s, expected %s" % (machine.name, names, relationship_path))
    with open(relationship_path, encoding="utf-8") as f:
        contact = json.load(f)
    expected = {"local_seat_id": machine.name, "remote_seat_id": other.name,
                "source_introduction_id": introduction_id, "remote_seat_entitlement_id": "entitlement-local"}
    check({k: contact.get(k) for k in expected} == expected, "%s: contact file" % machine.name, str(contact))


def run(topology, program, authority_program, work):
    authority_folder = os.path.join(work, "authority-machine")
    os.makedirs(authority_folder)
    address = topology.stun_ip  # the public side's address, on the far side of both routers
    a = Machine("seat-a", topology.host_a, os.path.join(work, "machine-a"), program)
    b = Machine("seat-b", topology.host_b, os.path.join(work, "machine-b"), program)

    for seat in (a, b):
        subprocess.run(["ip", "netns", "exec", topology.stun_ns, "/usr/bin/python3", authority_program, "enrol",
                        "--state-dir", "auth", "--store", seat.name + "/Tavrin", "--seat-id", seat.name],
                       cwd=authority_folder, check=True, stdout=subprocess.DEVNULL)
        shutil.copytree(os.path.join(authority_folder, seat.name), os.path.join(seat.folder, seat.name))

    authority = Authority(topology.stun_ns, authority_program, authority_folder, "--host", "0.0.0.0",
                          "--name", address, "--port", PORT, "--require-seat-certificate")
    try:
        check(authority.info["url"] == "https://%s:%s" % (address, PORT), "url: %s" % authority.info["url"])
        for seat in (a, b):
            seat.settings_from(authority.info, seat.receive(authority.info["ca_file"]))

        a_to_b, b_contact = introduce(a, b)
        b_to_a, a_contact = introduce(b, a)
        check_contact(a, b, b_to_a, a_contact)
        check_contact(b, a, a_to_b, b_contact)

        # A second introduction of B's, declined by A: nothing more is stored.
        second = b.ok("introduction")
        declined = a.ok("decline", a.receive(second["INTRODUCTION_JSON_PATH"]))
        check(declined.get("INTRODUCTION_DECLINED") == "TRUE" and declined.get("REMOTE_SEAT_ID") == b.name
              and declined.get("CONTACT_RELATIONSHIP_ESTABLISHED") == "FALSE", "A: decline", str(declined))
        check_contact(a, b, b_to_a, a_contact)
    finally:
        authority.stop()

    # Every request came through a router, as the NATs' public addresses show, each with its
    # seat's certificate.
    with open(os.path.join(authority_folder, "auth", "connections.jsonl"), encoding="utf-8") as f:
        clients = {json.loads(line)["client"].split(":")[0] for line in f}
    expected = {topology.public_address_of(topology.host_a), topology.public_address_of(topology.host_b)}
    check(clients == expected, "authority's clients: %s, expected %s" % (clients, expected))
    with open(os.path.join(authority_folder, "auth", "requests.jsonl"), encoding="utf-8") as f:
        presented = [json.loads(line)["seat_certificate"] for line in f]
    check(presented == ["seat-a", "seat-b", "seat-b"], "seat certificates presented: %s" % presented)

    # Expiry: the same authority (same folder, so the same key) with introductions valid for a
    # few seconds. A fetch that took longer than that is refused by A itself and made again.
    short = Authority(topology.stun_ns, authority_program, authority_folder, "--host", "0.0.0.0",
                      "--name", address, "--port", SHORT_PORT, "--require-seat-certificate",
                      "--lifetime", str(SHORT_LIFETIME))
    try:
        a.settings_from(short.info, a.env["TAVRIN_CA_FILE"])
        for _ in range(5):
            status, out, err = a.run("introduction")
            if status == 0:
                break
        check(status == 0, "A: introduction from the short-lived authority", out + err)
        made = lines_of(out)
    finally:
        short.stop()
    carried = b.receive(made["INTRODUCTION_JSON_PATH"])
    while time.time() < int(made["INTRODUCTION_EXPIRES_AT_UNIX"]):
        time.sleep(0.2)
    for role in ("present", "accept"):
        status, out, err = b.run(role, carried)
        check(status == 1 and "REMOTE_INTRODUCTION_VERIFY_FAILED:Introduction(Expired)" in err
              and "VERIFIED=TRUE" not in out,
              "B: %s of an expired introduction: status %d" % (role, status), out + err)
    check_contact(b, a, a_to_b, b_contact)


def main():
    nat_topology.start_network_test()
    program, authority_program = (os.path.abspath(p) for p in sys.argv[1:3])
    work = tempfile.mkdtemp(prefix="two-machines-")
    started = time.monotonic()
    try:
        with nat_topology.Topology("nat") as topology:
            run(topology, program, authority_program, work)
    except Failure as e:
        print("FAIL:", e)
        print("files kept in", work)
        return 1
    shutil.rmtree(work)
    print("PASS: two seats introduced both ways across two routers; one declined, one expired (%.1f s)"
          % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
