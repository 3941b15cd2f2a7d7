#!/usr/bin/python3
"""Full calls between two intercom processes in network namespaces this test creates.

  nat_call_test.py PROGRAM [--layout flat|nat] [--runs N]   every call must pass
  nat_call_test.py PROGRAM --layout nat --without-stun       the call must fail
  nat_call_test.py PROGRAM --layout nat --stun-rfc5389-only  a STUN server that ignores RFC 3489 requests
  nat_call_test.py PROGRAM --layout flat --handshake-loss 20 every 5th STUN/DTLS packet lost each way
  nat_call_test.py PROGRAM --layout nat --connect-within 0.4 the offering side connected within 0.4 s
                                                             of applying the answer
  nat_call_test.py PROGRAM --answer-delay 45                 the answer file carried 45 s late
  nat_call_test.py PROGRAM --layout nat --stun-loss 20       every 5th packet to and from the STUN server lost
  nat_call_test.py PROGRAM --layout nat --dns-delay 3        the STUN server's name answered 3 s late
  nat_call_test.py PROGRAM --offer-program X.exe             another program on one side (.exe: under wine)

With the nat layout the peers sit in two private networks behind two NAT routers; the public
side knows no route into either, so a call can only pass through server-reflexive candidates,
and it must fail when the STUN server is not running. Exit status 77 (skipped) without root.
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402


def candidates(signal_file):
    with open(signal_file, encoding="utf-8") as f:
        return re.findall(r"a=candidate:\S+ \d+ udp \d+ (\S+) \d+ typ (\w+)", f.read(), re.IGNORECASE)


def reflexive_problems(topo, side, host):
    """The side's signal file must offer its NAT's public address as a server-reflexive candidate."""
    name = "k2d-offer.json" if side.name == "offer" else "k2d-answer.json"
    found = candidates(os.path.join(side.directory, name))
    wanted = (topo.public_address_of(host), "srflx")
    return [] if wanted in found else ["%s signal file lacks %s %s: %s" % (side.name, *wanted, found)]


def connect_time_problems(offer, bound):
    """The offering side, which nominates the pair, must connect within `bound` seconds of applying
    the answer."""
    applied, connected = offer.time_of("REMOTE_ANSWER_APPLIED=PASS"), offer.time_of("CONNECTION_STATE=Connected")
    if applied is None or connected is None:
        return ["offer: no REMOTE_ANSWER_APPLIED=PASS or CONNECTION_STATE=Connected line"]
    print("  offer: answer applied -> connected %.1f ms" % ((connected - applied) * 1000))
    if connected - applied > bound:
        return ["offer connected %.3f s after applying the answer, more than %.3f s" % (connected - applied, bound)]
    return []


def one_call(programs, topo, directory, expect_pass, answer_delay=0, stun_host=None):
    offer_program, answer_program = programs
    offer, answer = nat_call.run_call(topo.host_a, offer_program + ["offer"], topo.host_b, answer_program + ["answer"],
                                      directory, nat_call.program_env(stun_host or topo.stun_ip),
                                      answer_delay=answer_delay)
    problems = []
    if expect_pass:
        problems += nat_call.final_block_problems(offer) + nat_call.final_block_problems(answer)
        problems += nat_call.bytes_match_problems(offer, answer) + nat_call.bytes_match_problems(answer, offer)
        if topo.layout == "nat":
            problems += reflexive_problems(topo, offer, topo.host_a) + reflexive_problems(topo, answer, topo.host_b)
        if problems:  # where each side said it could be reached
            for side in (offer, answer):
                name = os.path.join(side.directory, "k2d-%s.json" % side.name)
                problems.append("%s candidates: %s" % (side.name, candidates(name) if os.path.exists(name) else "-"))
    else:
        for side in (offer, answer):
            if side.returncode != 1:
                problems.append("%s exited %s, expected a failure" % (side.name, side.returncode))
            if side.value_of("WEBRTC_DIFFERENT_NETWORK_CONNECTION") is not None:
                problems.append("%s connected without a STUN server" % side.name)
    return offer, answer, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--layout", choices=("flat", "nat"), default="flat")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--without-stun", action="store_true")
    parser.add_argument("--stun-rfc5389-only", action="store_true")
    parser.add_argument("--handshake-loss", type=int, default=0, metavar="PERCENT",
                        help="drop this share of the peers' STUN and DTLS packets each way (flat layout)")
    parser.add_argument("--answer-delay", type=float, default=0, metavar="SECONDS",
                        help="how long the operator takes to carry the answer file")
    parser.add_argument("--stun-loss", type=int, default=0, metavar="PERCENT",
                        help="drop this share of the packets to and from the STUN server, each way")
    parser.add_argument("--dns-delay", type=float, default=None, metavar="SECONDS",
                        help="name the STUN server stun.test, with a name server that answers this late")
    parser.add_argument("--loss-random", action="store_true", help="drop at random instead of every n-th packet")
    parser.add_argument("--connect-within", type=float, metavar="SECONDS",
                        help="the offering side must report CONNECTION_STATE=Connected this soon after "
                             "REMOTE_ANSWER_APPLIED=PASS")
    parser.add_argument("--offer-program", help="another program for the offering side (a .exe runs under wine)")
    parser.add_argument("--answer-program", help="another program for the answering side (a .exe runs under wine)")
    args = parser.parse_args()
    offer_program = os.path.abspath(args.offer_program or args.program)
    answer_program = os.path.abspath(args.answer_program or args.program)
    nat_topology.start_network_test()

    failures = 0
    with tempfile.TemporaryDirectory(prefix="tavrin-call-") as work, nat_topology.Topology(args.layout) as topo:
        if not args.without_stun:
            topo.start_stun(work, rfc5389_only=args.stun_rfc5389_only)
        if args.handshake_loss:
            topo.drop_handshake_packets(args.handshake_loss, at_random=args.loss_random)
        if args.stun_loss:
            topo.drop_stun_server_packets(args.stun_loss, at_random=args.loss_random)
        stun_host = None
        if args.dns_delay is not None:
            stun_host = "stun.test"
            topo.start_slow_name_server(work, stun_host, args.dns_delay)
        programs = (nat_call.side_command(offer_program, work, "offer"),
                    nat_call.side_command(answer_program, work, "answer"))
        for run in range(1, args.runs + 1):
            directory = os.path.join(work, "run%d" % run)
            offer, answer, problems = one_call(programs, topo, directory, not args.without_stun,
                                               args.answer_delay, stun_host)
            if args.stun_loss:
                print("  packets to and from the STUN server dropped so far: %s" % topo.stun_server_drops())
            if args.dns_delay is not None:
                print("  offer process start -> offer file written: %.2f s"
                      % (offer.time_of("SIGNAL_FILE_CREATED=k2d-offer.json") or -1))
            if args.handshake_loss:
                applied, connected = (offer.time_of("REMOTE_ANSWER_APPLIED=PASS"),
                                      offer.time_of("WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS"))
                took = "%.2f s" % (connected - applied) if applied is not None and connected is not None else "-"
                print("  answer applied -> connected %s; handshake packets dropped so far (out, in): %s"
                      % (took, topo.handshake_drops()))
            if args.connect_within is not None:
                problems += connect_time_problems(offer, args.connect_within)
            if args.without_stun:
                for side in (offer, answer):
                    print("  %s: %s" % (side.name, side.stderr.decode(errors="replace").strip()))
            failures += nat_call.report_run(run, problems, (offer, answer))
        nat_call.stop_wine_servers(work)
    print("%d of %d calls as expected" % (args.runs - failures, args.runs))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
