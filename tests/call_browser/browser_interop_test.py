#!/usr/bin/python3
"""A call between the intercom program and headless Chromium, in either role, on one link
(--layout flat) and/or with the two peers behind two NAT routers (--layout nat).

  browser_interop_test.py PROGRAM --ours offer|answer [--layout flat|nat ...] [--runs N]

Our side must print its whole final block after exactly 100 packets from the browser; the
browser must count exactly our 100 packets, with as many payload bytes as we report sent, and
hear sound in them. Exit 77 without root or without chromium, chromedriver and selenium.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, os.path.join(TOOLS, "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402

PEER = ["/usr/bin/python3", os.path.join(TOOLS, "interop", "browser_peer.py")]
NEEDED = ("/usr/lib/chromium/chromium", "/usr/bin/chromedriver")


def skip_without_browser():
    missing = [path for path in NEEDED if not os.access(path, os.X_OK)]
    try:
        import selenium  # noqa: F401 - only whether it is there
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("SKIPPED: missing " + ", ".join(missing))
        sys.exit(77)


def stop_leftovers(namespace, keep):
    """Whatever still runs in the browser's namespace (a browser its driver left behind when the
    peer was killed at the deadline) was started by this test: end it by its id."""
    out = subprocess.run(["ip", "netns", "pids", namespace], capture_output=True, text=True).stdout
    for pid in (int(p) for p in out.split()):
        if pid not in keep:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def give_default_routes(topo):
    """Without a default route Chromium finds no network of its own: it offers no host
    candidate, sometimes no candidate at all, and the call then rests on the far side learning
    its address from its checks. A route out of the link (to nowhere: the other host forwards
    nothing) gives it the host candidates a real LAN would."""
    for namespace in (topo.host_a, topo.host_b):
        subprocess.run(["ip", "netns", "exec", namespace, "ip", "route", "add", "default", "dev", "eth0"], check=True)


def candidate_problems(them, theirs):
    """The browser's description must bring its own candidates: a call that only connects because
    our side learnt the browser's address from its checks proves less than it seems to."""
    path = os.path.join(them.directory, "k2d-%s.json" % theirs)
    try:
        with open(path, encoding="utf-8") as f:
            sdp = json.load(f)["sdp"]
    except (OSError, ValueError, KeyError) as e:
        return ["%s wrote no usable %s: %s" % (them.name, os.path.basename(path), e)]
    if not any(line.startswith("a=candidate:") for line in sdp.splitlines()):
        return ["%s's %s carried no candidate" % (them.name, theirs)]
    return []


def one_call(program, ours, topo, directory):
    theirs = "answer" if ours == "offer" else "offer"
    our_command = [program, ours]
    their_command = PEER + [theirs, "--stun", topo.stun_ip]
    env = nat_call.program_env(topo.stun_ip)
    if ours == "offer":
        us, them = nat_call.run_call(topo.host_a, our_command, topo.host_b, their_command, directory, env)
        their_ns = topo.host_b
    else:
        them, us = nat_call.run_call(topo.host_a, their_command, topo.host_b, our_command, directory, env)
        their_ns = topo.host_a
    stop_leftovers(their_ns, {topo.stun_process.pid})
    us.name, them.name = "ours (%s)" % ours, "chromium (%s)" % theirs
    problems = nat_call.final_block_problems(us)
    if them.returncode != 0:
        problems.append("chromium exited %s: %s" % (them.returncode, them.stderr.decode(errors="replace").strip()[-500:]))
    if (them.value_of("RECEIVED_CODEC") or "").lower() != "audio/opus/111":
        problems.append("chromium decoded %s, wanted audio/opus/111" % them.value_of("RECEIVED_CODEC"))
    problems += nat_call.bytes_match_problems(us, them)
    problems += candidate_problems(them, theirs)
    return us, them, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--ours", choices=("offer", "answer"), required=True)
    parser.add_argument("--layout", choices=("flat", "nat"), nargs="+", default=["flat"])
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--handshake-loss", type=int, default=0, metavar="PERCENT",
                        help="drop this share of the peers' STUN and DTLS packets each way (flat layout)")
    parser.add_argument("--loss-random", action="store_true", help="drop at random instead of every n-th packet")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    skip_without_browser()
    nat_topology.start_network_test()

    failures = calls = 0
    for layout in args.layout:
        with tempfile.TemporaryDirectory(prefix="tavrin-browser-") as work, nat_topology.Topology(layout) as topo:
            if layout == "flat":
                give_default_routes(topo)
            topo.start_stun(work)
            if args.handshake_loss:
                topo.drop_handshake_packets(args.handshake_loss, at_random=args.loss_random)
            for run in range(1, args.runs + 1):
                calls += 1
                us, them, problems = one_call(args.program, args.ours, topo, os.path.join(work, "run%d" % run))
                print("%s layout: ours took %.1f s, chromium %.1f s; chromium sent %s packets, received %s with "
                      "audio energy %s" % (layout, us.lines[-1][0] if us.lines else 0,
                                           them.lines[-1][0] if them.lines else 0, them.value_of("RTP_PACKETS_SENT"),
                                           them.value_of("RTP_PACKETS_RECEIVED"), them.value_of("RECEIVED_AUDIO_ENERGY")))
                failures += nat_call.report_run(run, problems, (us, them))
    print("%d of %d calls as expected" % (calls - failures, calls))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
