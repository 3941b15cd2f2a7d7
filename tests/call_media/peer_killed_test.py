#!/usr/bin/python3
"""A peer killed once the call is connected: the side that survives ends by itself, with one error
line and exit status 1, and never with the result block.

  peer_killed_test.py PROGRAM

Two program processes in two namespaces on one link, the operator played by
tools/netns/nat_call.py. For each row, the named side is killed (SIGKILL, so it says nothing to
its peer) the moment it prints the line given. Prints how long the survivor took to end after the
kill. Exit status 77 (skipped) without root.
"""

import argparse
import contextlib
import os
import re
import signal
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402

# (which side is killed, at which of its lines)
ROWS = [
    ("offer", "CONNECTION_STATE=Connected"),
    ("answer", "CONNECTION_STATE=Connected"),
    ("offer", "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS"),
]
# The errors a call ends with when its peer goes silent: no track announced yet, the packets
# stopped, or the track ended.
SURVIVOR_ERROR = re.compile(r"^Error: .*\b(REMOTE_TRACK_TIMEOUT|REMOTE_RTP_TIMEOUT|REMOTE_TRACK_ENDED)\b.*\n$")


def run_row(topo, program, directory, victim_name, line):
    killed = {}

    def watch(offer, answer):
        victim = offer if victim_name == "offer" else answer

        def kill_when_seen():
            if victim.wait_line(line, time.monotonic() + 120):
                os.kill(victim.process.pid, signal.SIGKILL)
                killed["at"] = time.monotonic()

        threading.Thread(target=kill_when_seen, daemon=True).start()

    offer, answer = nat_call.run_call(topo.host_a, [program, "offer"], topo.host_b, [program, "answer"], directory,
                                      nat_call.program_env(topo.stun_ip), limit=150, on_start=watch)
    survivor = answer if victim_name == "offer" else offer
    problems = []
    if "at" not in killed:
        return ["%s never printed %s; offer: %r; answer: %r" % (victim_name, line, offer.stderr[-300:],
                                                                 answer.stderr[-300:])], None
    if survivor.timed_out:
        problems.append("%s did not end by itself" % survivor.name)
    if survivor.returncode != 1:
        problems.append("%s exited %s" % (survivor.name, survivor.returncode))
    stderr = survivor.stderr.decode("utf-8", "replace")
    if not SURVIVOR_ERROR.match(stderr):
        problems.append("%s's standard error is not one line naming a silent peer: %r" % (survivor.name, stderr))
    if any(text == "M47_P6_K2D_C=PASS" for _, text in survivor.lines):
        problems.append("%s printed the result block" % survivor.name)
    ended = survivor.started + survivor.lines[-1][0] if survivor.lines else None
    after = None if ended is None else "%.1f s after the kill: %s" % (max(0.0, ended - killed["at"]), stderr.strip())
    return problems, after


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    args = parser.parse_args()
    nat_topology.start_network_test()
    failures = 0
    with contextlib.ExitStack() as stack:
        topo = stack.enter_context(nat_topology.Topology("flat"))
        work = stack.enter_context(tempfile.TemporaryDirectory(prefix="peer-killed-"))
        topo.start_stun(work)
        for victim, line in ROWS:
            directory = stack.enter_context(tempfile.TemporaryDirectory(prefix="peer-killed-"))
            problems, after = run_row(topo, args.program, directory, victim, line)
            print("%s killed at %s: %s%s" % (victim, line, "ok" if not problems else "FAILED",
                                              "" if after is None else "; the other side ended " + after))
            for p in problems:
                print("  " + p)
            failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
