#!/usr/bin/python3
"""Times whole calls between two intercom processes in network namespaces and prints medians.

  call_bench.py PROGRAM [--calls N] [--layout flat|nat] [--reference ENGINE_PEER] [--windows EXE]
                [--stun-host HOST] [--handshake-loss PERCENT] [--stun-loss PERCENT] [--stun-rfc5389-only]
  call_bench.py PROGRAM --connect [--reference ENGINE_PEER] [--pairs OFFERER:ANSWERER ...] [--calls N]
                [--layout nat|flat]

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
way, and counts the signal files without a server-reflexive candidate.
--connect times the offering side's connection across two NATs (or on one link with --layout flat)
for pairs of this program, engine_peer (--reference), and the aiortc and Chromium peers of the tests,
in either role: from its REMOTE_ANSWER_APPLIED=PASS line to its CONNECTION_STATE=Connected line
(Chromium's own figure from its page, whose state is otherwise polled). The pairs alternate in one
run; by default every pair of the program with itself and with each of the others. Two peers of
the tests facing each other count as completed once both connected: each expects the 100 packets
our program sends.
Every mode counts the STUN binding requests each side sends to the other (those to the STUN server
left out), per call. Needs root (network namespaces). Prints figures only; it asserts nothing about
speed.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "netns"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "call_browser"))
import browser_interop_test  # noqa: E402
import nat_call  # noqa: E402
import nat_topology  # noqa: E402

START = "offer: start -> offer file written (ms)"
CONNECT = "offer: answer applied -> CONNECTION_STATE=Connected (ms)"
INTEROP = os.path.join(HERE, "..", "tools", "interop")
# The far-side peers of the tests, each with its command line but for the role.
PEERS = {
    "aiortc": lambda stun: ["/usr/bin/python3", os.path.join(INTEROP, "aiortc_peer.py"), "--stun", stun],
    "chromium": lambda stun: ["/usr/bin/python3", os.path.join(INTEROP, "browser_peer.py"), "--stun", stun],
}
DEFAULT_PAIRS = ["program:program", "engine_peer:engine_peer", "aiortc:aiortc", "chromium:chromium",
                 "aiortc:program", "chromium:program", "program:aiortc", "program:chromium"]


class BindingRequestCounter:
    """Counts the STUN binding requests (type 0x0001 with the magic cookie) each host sends to
    anything but the STUN server's port, in a table of its own that sees them before any loss rule
    does."""

    RULE = "udp dport != %d @th,64,16 0x0001 @th,96,32 0x2112a442 counter" % nat_topology.STUN_PORT

    def __init__(self, namespaces):
        self.namespaces = namespaces
        for ns in namespaces:
            rules = ("table inet binding_requests {\n  chain sent {\n"
                     "    type filter hook output priority -10; policy accept;\n    %s\n  }\n}\n" % self.RULE)
            subprocess.run(["ip", "netns", "exec", ns, "nft", "-f", "-"], input=rules.encode(), check=True)
        self.last = self.totals()

    def totals(self):
        counts = []
        for ns in self.namespaces:
            out = subprocess.run(["ip", "netns", "exec", ns, "nft", "list", "table", "inet", "binding_requests"],
                                 capture_output=True, text=True, check=True).stdout
            counts.append(int(re.search(r"counter packets (\d+)", out).group(1)))
        return counts

    def since_last(self):
        """Binding requests each host sent since the last call of this."""
        now = self.totals()
        delta = [a - b for a, b in zip(now, self.last)]
        self.last = now
        return delta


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


def connect_time(offer):
    """The offering side's answer applied -> connected, in seconds; None when it did not connect."""
    browser_ms = offer.value_of("ANSWER_APPLIED_TO_CONNECTED_MS")
    if browser_ms is not None:
        return float(browser_ms) / 1000
    applied = offer.time_of("REMOTE_ANSWER_APPLIED=PASS")
    connected = next((t for t, line in offer.lines if line.lower() == "connection_state=connected"), None)
    return None if None in (applied, connected) else connected - applied


def call_completed(offer, answer, both_peers):
    """Both sides connected and ended well. Two of the tests' peers facing each other connect and
    exchange sound, but each counts the other's packets against what our program sends (100),
    so for them the connection is what counts."""
    connected = all(side.value_of("WEBRTC_DIFFERENT_NETWORK_CONNECTION") == "PASS" for side in (offer, answer))
    return connected and (both_peers or all(side.returncode == 0 for side in (offer, answer)))


def failure_causes(offer, answer):
    """Each side's exit status and last error line, for a call that did not complete."""
    causes = []
    for side in (offer, answer):
        errors = [line for line in side.stderr.decode(errors="replace").splitlines() if line.startswith("Error")]
        causes.append("%s exited %s%s" % (side.name, side.returncode, ": " + errors[-1] if errors else ""))
    return "; ".join(causes)


def print_samples(title, samples, passed, calls):
    print("%s: %d of %d calls completed" % (title, passed, calls))
    for name, values in samples.items():
        if not values:
            continue
        scale = 1000 if name.endswith("(ms)") else 1
        print("  %-45s median %9.2f   min %9.2f   max %9.2f   (n=%d)" % (
            name, statistics.median(values) * scale, min(values) * scale, max(values) * scale, len(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--calls", type=int, default=5)
    parser.add_argument("--layout", choices=("flat", "nat"), help="flat (default), or nat (default with --connect)")
    parser.add_argument("--reference", help="a second program to alternate with (build/engine_peer)")
    parser.add_argument("--stun-host", help="STUN host the peers are given instead of the test's server")
    parser.add_argument("--handshake-loss", type=int, default=0, metavar="PERCENT")
    parser.add_argument("--stun-loss", type=int, default=0, metavar="PERCENT")
    parser.add_argument("--stun-rfc5389-only", action="store_true")
    parser.add_argument("--windows", help="the Windows program (.exe), paired with PROGRAM in both roles under wine")
    parser.add_argument("--connect", action="store_true",
                        help="time the offering side's connection for pairs of this program and other peers")
    parser.add_argument("--pairs", nargs="+", metavar="OFFERER:ANSWERER",
                        help="with --connect: pairs of program, engine_peer, aiortc, chromium (default: %s)"
                        % " ".join(DEFAULT_PAIRS))
    args = parser.parse_args()
    if args.connect:
        return connect_main(args)
    program = os.path.abspath(args.program)
    args.layout = args.layout or "flat"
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
    failures = {name: [] for name in programs}
    with tempfile.TemporaryDirectory(prefix="tavrin-bench-") as work, nat_topology.Topology(args.layout) as topo:
        topo.start_stun(work, rfc5389_only=args.stun_rfc5389_only)
        if args.handshake_loss:
            topo.drop_handshake_packets(args.handshake_loss, at_random=True)
        if args.stun_loss:
            topo.drop_stun_server_packets(args.stun_loss, at_random=True)
        requests = BindingRequestCounter([topo.host_a, topo.host_b])
        commands = {name: (nat_call.side_command(offering, work, "offer"), nat_call.side_command(answering, work, "answer"))
                    for name, (offering, answering) in programs.items()}
        for i in range(args.calls):
            for name, (offering, answering) in commands.items():  # alternating: all see the same machine load
                offer, answer = nat_call.run_call(topo.host_a, offering + ["offer"], topo.host_b, answering + ["answer"],
                                                  os.path.join(work, "%s%d" % (name.replace(" ", "-"), i)),
                                                  nat_call.program_env(args.stun_host or topo.stun_ip))
                passed[name] += completed(offer, answer)
                sent = requests.since_last()
                if not completed(offer, answer):
                    failures[name].append("call %d: %s; binding requests sent: offer %d, answer %d"
                                          % (i + 1, failure_causes(offer, answer), *sent))
                without_srflx[name] += sum(not has_srflx(side) for side in (offer, answer))
                values = figures(offer, answer)
                values["offer: binding requests sent to the peer"], values["answer: binding requests sent to the peer"] = sent
                for key, value in values.items():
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
        for failure in failures[name]:
            print("  " + failure)
    if args.reference:
        print("ratios of the medians, program / reference:")
        for key in samples["program"]:
            if key in samples["reference"] and "connected -> final" not in key:
                mine, theirs = statistics.median(samples["program"][key]), statistics.median(samples["reference"][key])
                print("  %-45s %6.2f" % (key, mine / theirs if theirs else float("nan")))
    return 0


def connect_main(args):
    """The --connect mode: each pair's offering side timed from answer applied to connected."""
    layout = args.layout or "nat"
    named = {"program": os.path.abspath(args.program)}
    if args.reference:
        named["engine_peer"] = os.path.abspath(args.reference)
    pairs = args.pairs or [p for p in DEFAULT_PAIRS if "engine_peer" not in p or args.reference]
    for pair in pairs:
        for name in pair.split(":"):
            if name not in named and name not in PEERS:
                sys.exit("unknown peer %r in %s (engine_peer needs --reference)" % (name, pair))
    nat_topology.start_network_test()
    if any("chromium" in pair for pair in pairs):
        browser_interop_test.skip_without_browser()

    samples = {pair: {} for pair in pairs}
    passed = {pair: 0 for pair in pairs}
    failures = {pair: [] for pair in pairs}
    with tempfile.TemporaryDirectory(prefix="tavrin-bench-") as work, nat_topology.Topology(layout) as topo:
        if layout == "flat":
            browser_interop_test.give_default_routes(topo)
        topo.start_stun(work)
        requests = BindingRequestCounter([topo.host_a, topo.host_b])

        def command(name):
            return [named[name]] if name in named else PEERS[name](topo.stun_ip)

        for i in range(args.calls):
            for pair in pairs:  # alternating: all see the same machine load
                offering, answering = pair.split(":")
                offer, answer = nat_call.run_call(topo.host_a, command(offering) + ["offer"], topo.host_b,
                                                  command(answering) + ["answer"],
                                                  os.path.join(work, "%s-%s%d" % (offering, answering, i)),
                                                  nat_call.program_env(topo.stun_ip))
                for side, namespace in ((offer, topo.host_a), (answer, topo.host_b)):
                    browser_interop_test.stop_leftovers(namespace, {topo.stun_process.pid})
                sent = requests.since_last()
                ok = call_completed(offer, answer, both_peers=offering in PEERS and answering in PEERS)
                passed[pair] += ok
                if not ok:
                    failures[pair].append("call %d: %s; binding requests sent: offer %d, answer %d"
                                          % (i + 1, failure_causes(offer, answer), *sent))
                values = {CONNECT: connect_time(offer), "offer: binding requests sent to the peer": sent[0],
                          "answer: binding requests sent to the peer": sent[1]}
                for key, value in values.items():
                    if value is not None:
                        samples[pair].setdefault(key, []).append(value)

    print("layout %s, STUN %s; offerer:answerer pairs, alternating" % (layout, topo.stun_ip))
    for pair in pairs:
        print_samples(pair, samples[pair], passed[pair], args.calls)
        for failure in failures[pair]:
            print("  " + failure)
    return 0


if __name__ == "__main__":
    sys.exit(main())
