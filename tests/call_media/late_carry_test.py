#!/usr/bin/python3
"""Signal files carried late across two NATs that forget a UDP mapping after 30 s without a packet,
whether or not it ever carried an answer (home routers, carrier NATs and firewalls often do).

  late_carry_test.py PROGRAM                       the program on both sides
  late_carry_test.py PROGRAM --windows-exe X.exe   the Windows program under wine in each role

Every case is a call that must complete, in a topology of its own; the cases run at once, since
their calls spend nearly all their time waiting for the operator, except those with the Windows
program: two wine prefixes starting at once in two namespaces left one without its network
adapters ("getadaptersaddresses: File not found"), so they run one after another. What each case checks besides
the call:
  - the answer carried late: what each side sends while the answer is on its way stays within the
    bound of the rechecks and refreshes (one check per candidate pair every RECHECK_INTERVAL at
    most, one binding request to the STUN server per server-reflexive candidate every
    REFRESH_INTERVAL at most), with the counts printed;
  - the offer carried late: the STUN server hears from the offering side's public address at least
    every REFRESH_LIMIT seconds while it waits, always on the port its offer announced.
Exit status 77 (skipped) without root.
"""

import argparse
import math
import os
import re
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402
import udp_watch  # noqa: E402

NAT_UDP_TIMEOUT = 30
RECHECK_INTERVAL = 5.0  # the engine's pace of checks on a failed pair
REFRESH_INTERVAL = 10.0  # the engine's pace of binding requests to the STUN server while it waits
REFRESH_LIMIT = 15.0  # what a side must keep to: RFC 8445's keepalive pace
# The first checks of each pair, sent as soon as the remote description is applied, are left out
# of the count: they are over in well under a second.
FIRST_BURST = 2.0

# (name, Windows program on this side or None, offer delay, answer delay)
LINUX_CASES = [
    ("answer after 50 s", None, 0, 50),
    ("answer after 58 s", None, 0, 58),
    ("offer after 180 s", None, 180, 0),
]
WINDOWS_CASES = [
    ("answer after 58 s, the Windows program offers", "offer", 0, 58),
    ("answer after 58 s, the Windows program answers", "answer", 0, 58),
]


def candidates(signal_file):
    """(address, port, type) of each candidate in a signal file, once each (the file lists each in
    its description and again on its own)."""
    with open(signal_file, encoding="utf-8") as f:
        found = re.findall(r"a=candidate:\S+ \d+ udp \d+ (\S+) (\d+) typ (\w+)", f.read(), re.IGNORECASE)
    return list(dict.fromkeys((a, int(p), t) for a, p, t in found))


def sent_between(log, start, end):
    """Datagrams a host sent on its link between two times: (to the STUN server, to anyone else)."""
    stun = "%s:%d" % ("198.51.100.1", nat_topology.STUN_PORT)
    sent = [r for r in log if r[1] != "lo" and r[2] == "out" and start <= r[0] <= end]
    return [r for r in sent if r[4] == stun], [r for r in sent if r[4] != stun]


def packet_problems(name, side, log, start, end, pairs, srflx):
    """What `side` sent between `start` and `end` must stay within the bound of the rechecks of its
    `pairs` candidate pairs and the refreshes of its `srflx` server-reflexive candidates."""
    to_stun, to_peer = sent_between(log, start, end)
    wait = end - start
    check_bound = pairs * (math.floor(wait / RECHECK_INTERVAL) + 1)
    refresh_bound = srflx * (math.floor(wait / REFRESH_INTERVAL) + 1)
    print("  %s: %s sent %d checks (bound %d, %d pairs) and %d binding requests to the STUN server "
          "(bound %d) in %.1f s of waiting" % (name, side, len(to_peer), check_bound, pairs, len(to_stun),
                                              refresh_bound, wait))
    problems = []
    if len(to_peer) > check_bound:
        problems.append("%s sent %d packets to the peer while waiting, more than %d" % (side, len(to_peer), check_bound))
    if len(to_stun) > refresh_bound:
        problems.append("%s sent %d packets to the STUN server while waiting, more than %d"
                        % (side, len(to_stun), refresh_bound))
    return problems


def refresh_problems(name, stun_log, public_address, srflx_port, start, end):
    """While the offering side waited, the STUN server must have heard from its public address at
    least every REFRESH_LIMIT seconds, always from the port its offer announced."""
    heard = [r for r in stun_log if r[2] == "in" and r[3].startswith(public_address + ":")
             and r[4].endswith(":%d" % nat_topology.STUN_PORT) and start <= r[0] <= end]
    times = [start] + [r[0] for r in heard] + [end]
    longest = max(b - a for a, b in zip(times, times[1:]))
    ports = sorted({udp_watch.endpoint(r[3])[1] for r in heard})
    print("  %s: %d binding requests from %s in %.0f s, at most %.1f s apart, from port(s) %s (announced %d)"
          % (name, len(heard), public_address, end - start, longest, ports, srflx_port))
    problems = []
    if longest > REFRESH_LIMIT:
        problems.append("the offering side's mapping went %.1f s without a refresh" % longest)
    if ports != [srflx_port]:
        problems.append("refreshes came from port(s) %s, the offer announced %d" % (ports, srflx_port))
    return problems


def run_case(case, index, program, windows_exe, work, results):
    name, windows_side, offer_delay, answer_delay = case
    directory = os.path.join(work, "case%d" % index)
    os.makedirs(directory)
    problems = []
    sides = ()
    try:
        with nat_topology.Topology("nat", tag="tvl%d%d" % (os.getpid() % 100000, index),
                                   udp_timeout=NAT_UDP_TIMEOUT) as topo:
            topo.start_stun(directory, rfc5389_only=True)
            logs = {ns: os.path.join(directory, ns + ".udp") for ns in (topo.host_a, topo.host_b, topo.stun_ns)}
            for ns, path in logs.items():
                topo.watch_udp(ns, path)
            programs = [nat_call.side_command(windows_exe if windows_side == side else program, directory, side)
                        for side in ("offer", "answer")]
            offer, answer = nat_call.run_call(topo.host_a, programs[0] + ["offer"], topo.host_b,
                                              programs[1] + ["answer"], directory,
                                              nat_call.program_env(topo.stun_ip), answer_delay=answer_delay,
                                              offer_delay=offer_delay)
            sides = (offer, answer)
            nat_call.stop_wine_servers(directory)
            problems += nat_call.final_block_problems(offer) + nat_call.final_block_problems(answer)
            problems += nat_call.bytes_match_problems(offer, answer) + nat_call.bytes_match_problems(answer, offer)
            if not problems:
                offer_file = candidates(os.path.join(offer.directory, "k2d-offer.json"))
                answer_file = candidates(os.path.join(answer.directory, "k2d-answer.json"))
                applied = offer.clock_of("REMOTE_ANSWER_APPLIED=PASS")
                connected = offer.clock_of("CONNECTION_STATE=Connected")
                print("  %s: answer applied -> connected %.1f ms" % (name, (connected - applied) * 1000))
                # Each wait ends when the operator types the carried file's path; it starts when
                # the side's line says the file is written (read a moment after it was).
                if answer_delay:
                    srflx = sum(1 for c in offer_file if c[2] == "srflx")
                    problems += packet_problems(name, "offer", udp_watch.read(logs[topo.host_a]),
                                                offer.clock_of("COPY k2d-offer.json TO ANSWER MACHINE."),
                                                offer.typed_at, 0, srflx)
                    written = answer.clock_of("COPY k2d-answer.json TO OFFER MACHINE.")
                    srflx = sum(1 for c in answer_file if c[2] == "srflx")
                    problems += packet_problems(name, "answer", udp_watch.read(logs[topo.host_b]),
                                                written + FIRST_BURST, offer.typed_at,
                                                len(offer_file) * len(answer_file), srflx)
                if offer_delay:
                    written = offer.clock_of("COPY k2d-offer.json TO ANSWER MACHINE.")
                    carried = answer.typed_at
                    srflx = [c for c in offer_file if c[2] == "srflx"]
                    problems += packet_problems(name, "offer", udp_watch.read(logs[topo.host_a]), written, carried,
                                                0, len(srflx))
                    if len(srflx) != 1:
                        problems.append("the offer announces %d server-reflexive candidates: %s" % (len(srflx), offer_file))
                    else:
                        problems += refresh_problems(name, udp_watch.read(logs[topo.stun_ns]),
                                                     topo.public_address_of(topo.host_a), srflx[0][1], written, carried)
    except Exception as error:  # one case's fault must not hide the others' results
        problems.append("%s: %r" % (type(error).__name__, error))
    results[index] = (name, problems, sides)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--windows-exe", help="pair the program with this Windows program (under wine) instead")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    windows_exe = os.path.abspath(args.windows_exe) if args.windows_exe else None
    cases = WINDOWS_CASES if windows_exe else LINUX_CASES
    nat_topology.start_network_test()

    results = [None] * len(cases)
    with tempfile.TemporaryDirectory(prefix="tavrin-late-") as work:
        threads = [threading.Thread(target=run_case, args=(case, i, program, windows_exe, work, results))
                   for i, case in enumerate(cases)]
        for t in threads:
            t.start()
            if windows_exe:
                t.join()
        for t in threads:
            t.join()
    failures = 0
    for i, (name, problems, sides) in enumerate(results):
        print("case %d (%s): %s" % (i + 1, name, "ok" if not problems else "FAILED"))
        failures += nat_call.report_run(i + 1, problems, sides) if problems else 0
    print("%d of %d calls as expected" % (len(cases) - failures, len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
