#!/usr/bin/python3
"""A call between the intercom program and another WebRTC stack (aiortc), in either role, with the
two peers behind two NAT routers (or on one link with --layout flat).

  interop_test.py PROGRAM --ours offer|answer [--layout nat|flat] [--runs N]
  interop_test.py PROGRAM --ours offer|answer --peer-silent | --peer-sends N --expect-error CODE

Our side must print its whole final block; the other side must receive exactly our 100 packets,
with as many payload bytes as we report sent, and decode them to sound. With a misbehaving peer
(silence, too few packets) our side must instead end with the given error. Exit 77 without root.
"""

import argparse
import os
import sys
import tempfile

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, os.path.join(TOOLS, "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402

PEER = ["/usr/bin/python3", os.path.join(TOOLS, "interop", "aiortc_peer.py")]


def one_call(program, ours, topo, directory, args):
    theirs = "answer" if ours == "offer" else "offer"
    our_command = [program, ours]
    # When ours is meant to fail, the peer does not wait for our packets.
    expect = "0" if args.expect_error else "100"
    their_command = PEER + [theirs, "--stun", topo.stun_ip, "--send", str(args.peer_sends), "--expect", expect,
                            "--linger", str(args.peer_linger)] + (["--silent"] if args.peer_silent else [])
    env = nat_call.program_env(topo.stun_ip)
    if ours == "offer":
        us, them = nat_call.run_call(topo.host_a, our_command, topo.host_b, their_command, directory, env)
    else:
        them, us = nat_call.run_call(topo.host_a, their_command, topo.host_b, our_command, directory, env)
    us.name, them.name = "ours (%s)" % ours, "aiortc (%s)" % theirs
    if args.expect_error:
        return us, them, expected_failure_problems(us, args.expect_error)
    problems = nat_call.final_block_problems(us)
    if them.returncode != 0:
        problems.append("aiortc exited %s: %s" % (them.returncode, them.stderr.decode(errors="replace").strip()[-500:]))
    problems += nat_call.bytes_match_problems(us, them)
    return us, them, problems


def expected_failure_problems(us, code):
    problems = []
    error_line = 'Error: Custom { kind: Other, error: "%s" }' % code
    if us.returncode != 1 or error_line not in us.stderr.decode(errors="replace").splitlines():
        problems.append("%s exited %s, wanted the error line %s" % (us.name, us.returncode, error_line))
    if us.value_of("M47_P6_K2D_C") is not None:
        problems.append("%s printed the final block" % us.name)
    if code == "REMOTE_OPUS_SIGNAL_NOT_ESTABLISHED":
        for key, want in (("RTP_PACKETS_RECEIVED", "100"), ("OPUS_DECODED_NONZERO_SAMPLES", "0")):
            if us.value_of(key) != want:
                problems.append("%s %s=%s, wanted %s" % (us.name, key, us.value_of(key), want))
    elif us.value_of("RTP_PACKETS_RECEIVED") is not None:
        problems.append("%s printed its counters" % us.name)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--ours", choices=("offer", "answer"), required=True)
    parser.add_argument("--layout", choices=("flat", "nat"), default="nat")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--peer-silent", action="store_true")
    parser.add_argument("--peer-sends", type=int, default=150)
    parser.add_argument("--peer-linger", type=float, default=0)
    parser.add_argument("--expect-error", default="")
    parser.add_argument("--handshake-loss", type=int, default=0, metavar="PERCENT",
                        help="drop this share of the peers' STUN and DTLS packets each way (flat layout)")
    parser.add_argument("--loss-random", action="store_true", help="drop at random instead of every n-th packet")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    nat_topology.start_network_test()

    failures = 0
    with tempfile.TemporaryDirectory(prefix="tavrin-interop-") as work, nat_topology.Topology(args.layout) as topo:
        topo.start_stun(work)
        if args.handshake_loss:
            topo.drop_handshake_packets(args.handshake_loss, at_random=args.loss_random)
        for run in range(1, args.runs + 1):
            us, them, problems = one_call(args.program, args.ours, topo, os.path.join(work, "run%d" % run), args)
            if args.expect_error:
                print("  %s: %s" % (us.name, us.stderr.decode(errors="replace").strip()))
            failures += nat_call.report_run(run, problems, (us, them))
    print("%d of %d calls as expected" % (args.runs - failures, args.runs))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
