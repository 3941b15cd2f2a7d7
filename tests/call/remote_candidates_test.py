#!/usr/bin/python3
"""The peer's candidates, bounded before the engine sees them, between two program processes in two
network namespaces joined by one link (10.77.0.1, offering; 10.77.0.2, answering). The test plays
the operator and adds candidates to the offer it carries; a watcher in the answering side's
namespace records every UDP datagram sent there, loopback included.

  remote_candidates_test.py PROGRAM [--answer-program PROGRAM]

dropped   an offer with one candidate of each refused kind (loopback, unspecified, multicast,
          the limited broadcast; IPv4, IPv6 and IPv4 written as IPv6) and one usable candidate
          where nobody answers: the call completes, no datagram goes to a refused candidate, and
          checks do go to the usable one.
refused   the same offer with 300 more candidates at the offering machine's address: the
          answering side ends with SIGNAL_FILE_TOO_MANY_CANDIDATES, writes no answer file, and
          sends no datagram to any of them.
limit     an offer with exactly 64 candidates: the call completes, and the added ones are checked.

Exit status 77 (skipped) without root.
"""

import argparse
import collections
import contextlib
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402
import udp_watch  # noqa: E402

STUN_HOST = "10.77.0.250"  # on the link, but nobody answers there
OFFER_ADDRESS = "10.77.0.1"
USABLE_PORT = 41100  # at the offering machine's address, where nobody listens

# Each refused kind at a port of its own, so that a datagram is known by its port wherever the
# system sends it (a datagram to 0.0.0.0 leaves for this machine's own address).
REFUSED = [("127.0.0.1", 41001), ("0.0.0.0", 41002), ("224.0.0.1", 41003), ("255.255.255.255", 41004),
           ("::1", 41005), ("::", 41006), ("ff02::1", 41007), ("::ffff:127.0.0.1", 41008)]

TOO_MANY = 300
TOO_MANY_PORTS = range(42000, 42000 + TOO_MANY)
LIMIT_PORTS_FROM = 43000


def candidate(address, port, foundation):
    return "a=candidate:%d 1 udp 2130706431 %s %d typ host" % (foundation, address, port)


def with_candidates(offer_file, added):
    """The offer file's text with `added` candidate lines in front of its own."""
    with open(offer_file) as f:
        text = f.read()
    first = text.index("a=candidate:")
    return text[:first] + "".join(line + "\\r\\n" for line in added) + text[first:]


def own_candidate_count(offer_file):
    with open(offer_file) as f:
        return len(re.findall(r"a=candidate:", f.read()))


def run_case(topo, args, work, name, make_added, answer_delay=1.0):
    """One call with the offer carried with extra candidates. Returns (offer side, answer side, datagrams)."""
    directory = os.path.join(work, name)
    watched = directory + "-sent.txt"
    topo.watch_udp(topo.host_b, watched)

    def carry_offer(offer_file, carried):
        with open(carried, "w") as f:
            f.write(with_candidates(offer_file, make_added(own_candidate_count(offer_file))))

    offer, answer = nat_call.run_call(
        topo.host_a, nat_call.side_command(args.program, work, "offer") + ["offer"],
        topo.host_b, nat_call.side_command(args.answer_program, work, "answer") + ["answer"],
        directory, nat_call.program_env(STUN_HOST), answer_delay=answer_delay, carry_offer=carry_offer)
    time.sleep(0.2)
    sent = [udp_watch.endpoint(r[4]) for r in udp_watch.read(watched) if r[2] == "out"]
    return offer, answer, sent


def to_ports(sent, ports):
    return [s for s in sent if s[1] in ports]


def case_dropped(topo, args, work):
    added = [candidate(a, p, 100 + i) for i, (a, p) in enumerate(REFUSED)]
    added.append(candidate(OFFER_ADDRESS, USABLE_PORT, 99))
    offer, answer, sent = run_case(topo, args, work, "dropped", lambda own: added)
    problems = nat_call.final_block_problems(offer) + nat_call.final_block_problems(answer)
    refused = to_ports(sent, {p for _, p in REFUSED})
    if refused:
        counted = collections.Counter("%s:%d" % s for s in refused)
        problems.append("%d datagrams to refused candidates: %s" % (len(refused), dict(sorted(counted.items()))))
    usable = to_ports(sent, {USABLE_PORT})
    if not usable:
        problems.append("no check went to the usable candidate %s:%d" % (OFFER_ADDRESS, USABLE_PORT))
    print("dropped: %d datagrams to refused candidates, %d checks to the usable one, %d datagrams in all"
          % (len(refused), len(usable), len(sent)))
    return problems, (offer, answer)


def case_refused(topo, args, work):
    added = [candidate(OFFER_ADDRESS, p, 200 + i) for i, p in enumerate(TOO_MANY_PORTS)]
    offer, answer, sent = run_case(topo, args, work, "refused", lambda own: added)
    problems = []
    error = answer.stderr.decode(errors="replace")
    if answer.returncode != 1 or error != 'Error: Custom { kind: Other, error: "SIGNAL_FILE_TOO_MANY_CANDIDATES" }\n':
        problems.append("answer exited %s with %r" % (answer.returncode, error))
    if os.path.exists(os.path.join(answer.directory, "k2d-answer.json")):
        problems.append("an answer file was written")
    if answer.value_of("REMOTE_OFFER_APPLIED") is not None:
        problems.append("the offer was applied")
    listed = to_ports(sent, set(TOO_MANY_PORTS))
    if listed:
        problems.append("%d datagrams to the offer's candidates" % len(listed))
    print("refused: %d datagrams to the %d candidates listed, %d datagrams in all" % (len(listed), TOO_MANY, len(sent)))
    return problems, (offer, answer)


def case_limit(topo, args, work):
    counts = {}

    def fill(own):
        counts["own"] = own
        return [candidate(OFFER_ADDRESS, LIMIT_PORTS_FROM + i, 300 + i) for i in range(64 - own)]

    offer, answer, sent = run_case(topo, args, work, "limit", fill)
    problems = nat_call.final_block_problems(offer) + nat_call.final_block_problems(answer)
    ports = set(range(LIMIT_PORTS_FROM, LIMIT_PORTS_FROM + 64))
    checked = {p for _, p in to_ports(sent, ports)}
    if not checked:
        problems.append("none of the added candidates was checked")
    print("limit: %d own and %d added candidates, %d of the added ones checked"
          % (counts.get("own", -1), 64 - counts.get("own", 64), len(checked)))
    return problems, (offer, answer)


CASES = {"dropped": case_dropped, "refused": case_refused, "limit": case_limit}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--answer-program", help="the answering side's program (default: PROGRAM)")
    parser.add_argument("--only", choices=sorted(CASES), action="append")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.answer_program = os.path.abspath(args.answer_program or args.program)
    nat_topology.start_network_test()

    failures = 0
    with contextlib.ExitStack() as stack:
        topo = stack.enter_context(nat_topology.Topology("flat"))
        # A route for multicast, so that a datagram to a multicast candidate could leave at all.
        subprocess.run(["ip", "netns", "exec", topo.host_b, "ip", "route", "add", "224.0.0.0/4", "dev", "eth0"],
                       check=True)
        work = stack.enter_context(tempfile.TemporaryDirectory(prefix="remote-candidates-"))
        stack.callback(nat_call.stop_wine_servers, work)
        for name in args.only or ["dropped", "refused", "limit"]:
            problems, sides = CASES[name](topo, args, work)
            print("%s: %s" % (name, "ok" if not problems else "FAILED"))
            for p in problems:
                print("  " + p)
            if problems:
                failures += 1
                for side in sides:
                    print("  --- %s stdout\n%s\n  --- %s stderr\n%s" % (side.name, side.text(), side.name,
                                                                        side.stderr.decode(errors="replace")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
