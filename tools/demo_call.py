#!/usr/bin/python3
"""The call part of the demo: two intercom processes on two private networks, each behind its own
NAT router, with a STUN server on the "public" network between them, all in network namespaces
made here. This script plays the operator: it carries each signal file to the other side and types
its path at the prompt. Both sides' output is shown as printed.

    demo_call.py PROGRAM
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402


def main():
    program = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("The call demo needs root to make its network namespaces; skipped.")
        return 0
    nat_topology.exit_on_sigterm()
    with tempfile.TemporaryDirectory(prefix="tavrin-demo-call-") as work, nat_topology.Topology("nat") as topo:
        topo.start_stun(work, rfc5389_only=True)  # as coturn's shipped configuration answers
        print("STUN server at %s:19302; offer side behind NAT %s, answer side behind NAT %s"
              % (topo.stun_ip, topo.public_address_of(topo.host_a), topo.public_address_of(topo.host_b)))
        offer, answer = nat_call.run_call(topo.host_a, [program, "offer"], topo.host_b, [program, "answer"], work,
                                          nat_call.program_env(topo.stun_ip))
        for side in (offer, answer):
            print("\n--- %s side (exit status %s) ---" % (side.name, side.returncode))
            print(side.raw_stdout.decode(errors="replace"), end="")
            if side.stderr:
                print(side.stderr.decode(errors="replace"), end="")
        problems = (nat_call.final_block_problems(offer) + nat_call.final_block_problems(answer) +
                    nat_call.bytes_match_problems(offer, answer) + nat_call.bytes_match_problems(answer, offer))
        print("\ncall %s" % ("PASSED" if not problems else "FAILED: " + "; ".join(problems)))
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
