#!/usr/bin/python3
"""Times whole calls between two intercom processes in network namespaces and prints medians.

  call_bench.py PROGRAM [--calls N] [--layout flat|nat]

Figures per side: process start -> offer file written (offer side); answer applied on the
offer side -> each side connected; connected -> final block; CPU seconds and peak RSS. Needs
root (network namespaces). Prints figures only; it asserts nothing about speed.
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


def absolute(side, text):
    t = side.time_of(text)
    return None if t is None else side.started + t


def figures(offer, answer):
    answer_applied = absolute(offer, "REMOTE_ANSWER_APPLIED=PASS")
    out = {"offer: start -> offer file written (ms)": offer.time_of("SIGNAL_FILE_CREATED=k2d-offer.json")}
    for side in (offer, answer):
        connected = absolute(side, "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS")
        final = absolute(side, "M47_P6_K2D_C=PASS")
        out["%s: answer applied -> connected (ms)" % side.name] = (
            None if None in (answer_applied, connected) else connected - answer_applied)
        out["%s: connected -> final block (ms)" % side.name] = None if None in (connected, final) else final - connected
        out["%s: CPU (s)" % side.name] = side.cpu_seconds
        out["%s: peak RSS (MiB)" % side.name] = None if side.peak_rss_kb is None else side.peak_rss_kb / 1024
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--calls", type=int, default=5)
    parser.add_argument("--layout", choices=("flat", "nat"), default="flat")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    nat_topology.start_network_test()

    samples = {}
    passed = 0
    with tempfile.TemporaryDirectory(prefix="tavrin-bench-") as work, nat_topology.Topology(args.layout) as topo:
        topo.start_stun(work)
        for i in range(args.calls):
            offer, answer = nat_call.run_call(topo.host_a, [args.program, "offer"], topo.host_b,
                                              [args.program, "answer"], os.path.join(work, "call%d" % i),
                                              nat_call.program_env(topo.stun_ip))
            ok = not (nat_call.final_block_problems(offer) + nat_call.final_block_problems(answer))
            passed += ok
            for name, value in figures(offer, answer).items():
                if value is not None:
                    samples.setdefault(name, []).append(value)

    print("calls: %d (%s layout), passed: %d" % (args.calls, args.layout, passed))
    for name, values in samples.items():
        scale = 1000 if name.endswith("(ms)") else 1
        median = statistics.median(values) * scale
        print("%-45s median %9.2f   min %9.2f   max %9.2f   (n=%d)" % (
            name, median, min(values) * scale, max(values) * scale, len(values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
