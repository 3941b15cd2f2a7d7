#!/usr/bin/python3
"""The call set-up between two program processes in two network namespaces joined by one link,
with the operator played by tools/netns/nat_call.py. Every run must connect and complete; the
runs share one directory per side, so each run replaces the previous run's signal files.

  call_setup_test.py PROGRAM [--runs N] [--stun-host HOST]

Checks, per side and run: standard output up to the connection line is exactly the set-up lines
(state lines of the event handler may come between them), standard error is empty, the signal
file has the fixed four-line layout, and its SDP offers exactly Opus/111 with the fixed SSRC and
media-stream identification and only IPv4 UDP candidates. Prints the set-up times. Exit status
77 (skipped) without root.
"""

import argparse
import contextlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "netns"))
import nat_call  # noqa: E402
import nat_topology  # noqa: E402

# On the link, but nobody answers there: gathering must go on without a server-reflexive address.
DEFAULT_STUN_HOST = "10.77.0.250"
SSRC = "324478056"
MSID = "tavrin-k2d-stream tavrin-k2d-track"


def banner(stun_host):
    return ["TAVRIN_M47_P6_K2D_E=RUNNING", "IMPLEMENTATION_STATE=EXPERIMENTAL", "PRODUCTION_BUILD_AUTHORITY=NONE",
            "AUTHORITY_ESTABLISHED=FALSE", "REAL_AUDIO_ENDPOINT_USED=FALSE", "TURN_CONFIGURED=FALSE",
            "STUN_SERVER=%s:19302" % stun_host, ""]


def expected_setup(role):
    if role == "offer":
        return ["ROLE=offer", "PEER_BUILD=PASS", "LOCAL_AUDIO_TRACK_ADD=PASS", "SIGNAL_FILE_CREATED=k2d-offer.json",
                "COPY k2d-offer.json TO ANSWER MACHINE.", "ENTER ANSWER JSON PATH: ", "REMOTE_ANSWER_APPLIED=PASS",
                "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS"]
    return ["ROLE=answer", "PEER_BUILD=PASS", "LOCAL_AUDIO_TRACK_ADD=PASS", "ENTER OFFER JSON PATH: ",
            "REMOTE_OFFER_APPLIED=PASS", "SIGNAL_FILE_CREATED=k2d-answer.json", "COPY k2d-answer.json TO OFFER MACHINE.",
            "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS"]


HANDLER_LINE = re.compile(r"^(CONNECTION_STATE=(Unspecified|New|Connecting|Connected|Disconnected|Failed|Closed)"
                          r"|ICE_GATHERING_STATE=(Unspecified|New|Gathering|Complete)|REMOTE_TRACK=OBSERVED)$")


def split_output(raw, prompt):
    """Lines up to the connection line, a prompt counted as a line of its own, then the rest."""
    text = raw.decode("utf-8")
    end = text.find("WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS\n")
    if end < 0:
        return None, None
    end += len("WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS\n")
    head = text[:end].replace(prompt, prompt + "\n", 1)
    return head.split("\n")[:-1], text[end:]


def output_problems(side, stun_host):
    prompt = "ENTER ANSWER JSON PATH: " if side.name == "offer" else "ENTER OFFER JSON PATH: "
    lines, _ = split_output(side.raw_stdout, prompt)
    if lines is None:
        return ["%s never printed the connection line" % side.name]
    problems = []
    own = [line for line in lines if not HANDLER_LINE.match(line)]
    if own != banner(stun_host) + expected_setup(side.name):
        problems.append("%s set-up lines differ: %r" % (side.name, own))

    def first(line):
        return lines.index(line) if line in lines else None

    order = [("ICE_GATHERING_STATE=Complete", "SIGNAL_FILE_CREATED=k2d-%s.json" % side.name),
             ("CONNECTION_STATE=Connected", "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS"),
             ("REMOTE_TRACK=OBSERVED", "WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS")]
    for before, after in order:
        if first(before) is None or first(after) is None or first(before) > first(after):
            problems.append("%s: %s does not come before %s" % (side.name, before, after))
    if side.raw_stdout.decode().count("REMOTE_TRACK=OBSERVED\n") != 1:
        problems.append("%s: REMOTE_TRACK=OBSERVED not printed exactly once" % side.name)
    if side.stderr:
        problems.append("%s wrote to standard error: %r" % (side.name, side.stderr[:300]))
    return problems


def signal_file_problems(path, kind):
    with open(path, "rb") as f:
        raw = f.read()
    layout = re.fullmatch(rb'\{\n  "type": "(\w+)",\n  "sdp": ("(?:[^"\\\n]|\\.)*")\n\}', raw)
    if not layout:
        return ["%s does not have the four-line layout: %r" % (path, raw[:120])]
    sdp = json.loads(layout.group(2))
    problems = []
    if layout.group(1).decode() != kind:
        problems.append("%s has type %s" % (path, layout.group(1)))
    if json.dumps(sdp, ensure_ascii=False).encode() != layout.group(2):
        problems.append("%s: the SDP is not escaped in the fixed way" % path)
    if not sdp.endswith("\r\n") or "\n" in sdp.replace("\r\n", ""):
        problems.append("%s: SDP lines do not end in CR LF" % path)
    lines = sdp.split("\r\n")
    want = {
        "one audio section with PT 111 only": [l for l in lines if l.startswith("m=")] == ["m=audio 9 UDP/TLS/RTP/SAVPF 111"],
        "one codec, Opus 48000/2": [l.lower() for l in lines if l.startswith("a=rtpmap:")] == ["a=rtpmap:111 opus/48000/2"],
        "no format parameters": not any(l.startswith("a=fmtp") for l in lines),
        "the SSRC with the msid": "a=ssrc:%s msid:%s" % (SSRC, MSID) in lines,
        "only the fixed SSRC": all(l.startswith("a=ssrc:%s " % SSRC) for l in lines if l.startswith("a=ssrc:")),
        "media-level msid": "a=msid:%s" % MSID in lines,
    }
    problems += ["%s lacks %s" % (path, what) for what, ok in want.items() if not ok]
    candidates = [l for l in lines if l.startswith("a=candidate:")]
    if not candidates:
        problems.append("%s has no candidates" % path)
    for c in candidates:
        fields = c.split()
        if fields[2].upper() != "UDP" or not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", fields[4]):
            problems.append("%s has a candidate other than IPv4 UDP: %s" % (path, c))
    return problems


@contextlib.contextmanager
def hanging_name_service(topo):
    """Points both namespaces' resolver at a listener in the first one that reads queries and never
    answers (`ip netns exec` puts /etc/netns/NAME/resolv.conf in place of /etc/resolv.conf)."""
    made = []
    listener = subprocess.Popen(
        ["ip", "netns", "exec", topo.host_a, "/usr/bin/python3", "-c",
         "import socket\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\ns.bind(('10.77.0.1', 53))\n"
         "while True: s.recv(4096)"])
    try:
        for ns in (topo.host_a, topo.host_b):
            directory = os.path.join("/etc/netns", ns)
            os.makedirs(directory)
            made.append(directory)
            with open(os.path.join(directory, "resolv.conf"), "w") as f:
                f.write("nameserver 10.77.0.1\noptions timeout:30 attempts:1\n")
        yield
    finally:
        listener.kill()
        listener.wait()
        for directory in made:
            shutil.rmtree(directory, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--stun-host", default=DEFAULT_STUN_HOST,
                        help="a host that cannot answer from inside the namespaces (no route leads out)")
    parser.add_argument("--hanging-dns", action="store_true",
                        help="the name service inside the namespaces receives queries and never answers")
    args = parser.parse_args()
    nat_topology.start_network_test()

    to_offer_file = []
    answer_to_connected = {"offer": [], "answer": []}  # to the line WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS
    answer_to_stack_connected = {"offer": [], "answer": []}  # to the line CONNECTION_STATE=Connected
    failures = 0
    previous_offer = None
    with contextlib.ExitStack() as stack:
        topo = stack.enter_context(nat_topology.Topology("flat"))
        directory = stack.enter_context(tempfile.TemporaryDirectory(prefix="call-setup-"))
        if args.hanging_dns:
            stack.enter_context(hanging_name_service(topo))
        for run in range(1, args.runs + 1):
            offer, answer = nat_call.run_call(topo.host_a, [args.program, "offer"], topo.host_b,
                                              [args.program, "answer"], directory, nat_call.program_env(args.stun_host))
            problems = output_problems(offer, args.stun_host) + output_problems(answer, args.stun_host)
            problems += nat_call.final_block_problems(offer) + nat_call.final_block_problems(answer)
            offer_file = os.path.join(offer.directory, "k2d-offer.json")
            problems += signal_file_problems(offer_file, "offer")
            problems += signal_file_problems(os.path.join(answer.directory, "k2d-answer.json"), "answer")
            with open(offer_file, "rb") as f:
                current_offer = f.read()
            with open(os.path.join(answer.directory, "carried-offer.json"), "rb") as f:
                if f.read() != current_offer:
                    problems.append("the offer file is not the one this run carried")
            if current_offer == previous_offer:
                problems.append("the offer file was not replaced")
            previous_offer = current_offer

            applied = offer.time_of("REMOTE_ANSWER_APPLIED=PASS")
            if not problems and applied is not None:
                to_offer_file.append(offer.time_of("SIGNAL_FILE_CREATED=k2d-offer.json"))
                answer_applied = offer.started + applied
                for side in (offer, answer):
                    connected = side.started + side.time_of("WEBRTC_DIFFERENT_NETWORK_CONNECTION=PASS")
                    answer_to_connected[side.name].append(connected - answer_applied)
                    stack_connected = side.started + side.time_of("CONNECTION_STATE=Connected")
                    answer_to_stack_connected[side.name].append(stack_connected - answer_applied)
            print("run %d: %s" % (run, "ok" if not problems else "FAILED"))
            for p in problems:
                print("  " + p)
            if problems:
                failures += 1
                for side in (offer, answer):
                    print("  --- %s stdout\n%s\n  --- %s stderr\n%s" % (side.name, side.raw_stdout.decode(errors="replace"),
                                                                       side.name, side.stderr.decode(errors="replace")))

    def figures(values):
        ms = [v * 1000 for v in values]
        return "median %.0f ms, min %.0f, max %.0f" % (statistics.median(ms), min(ms), max(ms)) if ms else "none"

    print("%d of %d runs connected and completed" % (args.runs - failures, args.runs))
    print("offer process start -> offer file written: " + figures(to_offer_file))
    for name in ("offer", "answer"):
        print("answer applied -> %s side connected (its poll sees it): %s" % (name, figures(answer_to_connected[name])))
        print("answer applied -> %s side's stack reports Connected: %s" % (name, figures(answer_to_stack_connected[name])))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
