#!/usr/bin/python3
"""Times whole calls between two intercom processes in network namespaces and prints medians.

  call_bench.py PROGRAM [--calls N] [--layout flat|nat] [--reference ENGINE_PEER] [--windows EXE]
                [--stun-host HOST] [--handshake-loss PERCENT] [--stun-loss PERCENT] [--stun-rfc5389-only]

Figures per side: process start -> offer file written (offer side); answer applied on the
offer side -> each side connected; connected -> final block; CPU seconds and peak RSS.
With --reference (build/engine_peer: the same engine with nothing around it) the calls alternate
between a pair of PROGRAM and a pair of the reference, and the ratios of the medians are printed.
With --windows (the Windows program, run under wine in a prefix per side copied from WINEPREFIX)
the calls alternate between a pair of PROGRAM, the Windows program offering to PROGRAM, and
PROGRAM offering to the Windows program. A wine side's CPU seconds are those of its wine process
tree; its wine server's are not counted.
--stun-host replaces the STUN server's address (e.g. a name that does not resolve);
--handshake-loss drops that share of the peers' STUN and DTLS packets at random, each way (flat
layout); --stun-loss drops that share of the packets to and from the STUN server at random, each
way, and counts the signal files without a server-reflexive candidate. Needs root (network namespaces). Prints figures only; it asserts nothing about speed.
"""

import argparse
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402

START = "offer: start -> offer file written (ms)"


def absolute(side, text):
    t = side.time_of(text)
    return None if t is None else side.started + t


def figures(offer, answer):
    answer_applied = absolute(offer, "REMOTE_ANSWER_APPLIED=PASS")
    out = {START: offer.time_of("SIGNAL_FILE_CREATED=k2d-offer.json")}
    for side in (offer, answer):
        connected = absolute(side, "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS")
        final = absolute(side, "M47_P6_K2D_C=PASS")
        out["%s: answer applied -> connected (ms)" % side.name] = (
            None if None in (answer_applied, connected) else connected - answer_applied)
        out["%s: connected -> final block (ms)" % side.name] = None if None in (connected, final) else final - connected
        out["%s: CPU (s)" % side.name] = side.cpu_seconds
        out["%s: peak RSS (MiB)" % side.name] = None if side.peak_rss_kb is None else side.peak_rss_kb / 1024
    return out


def has_srflx(side):
    """Whether the side's signal file offers a server-reflexive candidate."""
    name = "k2d-offer.json" if side.name == "offer" else "k2d-answer.json"
    try:
        with open(os.path.join(side.directory, name), encoding="utf-8") as f:
            return " typ srflx" in f.read()
    except OSError:
        return False


def completed(offer, answer):
    return all(side.returncode == 0 and side.value_of("M47_P6_K2D_C") == "PASS" for side in (offer, answer))


def print_samples(title, samples, passed, calls):
    print("%s: %d of %d calls completed" % (title, passed, calls))
    for name, values in samples.items():
        scale = 1000 if name.endswith("(ms)") else 1
        print("  %-45s median %9.2f   min %9.2f   max %9.2f   (n=%d)" % (
            name, statistics.median(values) * scale, min(values) * scale, max(values) * scale, len(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--calls", type=int, default=5)
    parser.add_argument("--layout", choices=("flat", "nat"), default="flat")
    parser.add_argument("--reference", help="a second program to alternate with (build/engine_peer)")
    parser.add_argument("--stun-host", help="STUN host the peers are given instead of the test's server")
    parser.add_argument("--handshake-loss", type=int, default=0, metavar="PERCENT")
    parser.add_argument("--stun-loss", type=int, default=0, metavar="PERCENT")
    parser.add_argument("--stun-rfc5389-only", action="store_true")
    parser.add_argument("--windows", help="the Windows program (.exe), paired with PROGRAM in both roles under wine")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    programs = {"program": (program, program)}  # name: (offering program, answering program)
    if args.reference:
        programs["reference"] = (os.path.abspath(args.reference),) * 2
    if args.windows:
        exe = os.path.abspath(args.windows)
        programs["windows offers"] = (exe, program)
        programs["windows answers"] = (program, exe)
    nat_topology.start_network_test()

    samples = {name: {} for name in programs}
    passed = {name: 0 for name in programs}
    without_srflx = {name: 0 for name in programs}
    with tempfile.TemporaryDirectory(prefix="tavrin-bench-") as work, nat_topology.Topology(args.layout) as topo:
        topo.start_stun(work, rfc5389_only=args.stun_rfc5389_only)
        if args.handshake_loss:
            topo.drop_handshake_packets(args.handshake_loss, at_random=True)
        if args.stun_loss:
            topo.drop_stun_server_packets(args.stun_loss, at_random=True)
        commands = {name: (nat_call.side_command(offering, work, "offer"), nat_call.side_command(answering, work, "answer"))
                    for name, (offering, answering) in programs.items()}
        for i in range(args.calls):
            for name, (offering, answering) in commands.items():  # alternating: all see the same machine load
                offer, answer = nat_call.run_call(topo.host_a, offering + ["offer"], topo.host_b, answering + ["answer"],
                                                  os.path.join(work, "%s%d" % (name.replace(" ", "-"), i)),
                                                  nat_call.program_env(args.stun_host or topo.stun_ip))
                passed[name] += completed(offer, answer)
                without_srflx[name] += sum(not has_srflx(side) for side in (offer, answer))
                for key, value in figures(offer, answer).items():
                    if value is not None:
                        samples[name].setdefault(key, []).append(value)
        nat_call.stop_wine_servers(work)

    print("layout %s, STUN %s%s%s%s" % (args.layout, args.stun_host or topo.stun_ip,
                                      " (RFC 5389 only)" if args.stun_rfc5389_only else "",
                                      ", %d%% of STUN/DTLS lost each way" % args.handshake_loss
                                      if args.handshake_loss else "",
                                      ", %d%% of the packets to and from the STUN server lost each way" % args.stun_loss
                                      if args.stun_loss else ""))
    for name in programs:
        print_samples(name, samples[name], passed[name], args.calls)
        print("  signal files without a server-reflexive candidate: %d of %d" % (without_srflx[name], 2 * args.calls))
    if args.reference:
        print("ratios of the medians, program / reference:")
        for key in samples["program"]:
            if key in samples["reference"] and "connected -> final" not in key:
                mine, theirs = statistics.median(samples["program"][key]), statistics.median(samples["reference"][key])
                print("  %-45s %6.2f" % (key, mine / theirs if theirs else float("nan")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
