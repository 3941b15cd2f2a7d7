"""Runs one call between two sides in two network namespaces, playing the operator: it waits
for each side's signal file, copies it into the other side's directory and types its path at
the other side's prompt. Records every output line with its time, and each process's CPU time
and peak memory.
"""

import os
import shutil
import signal
import subprocess
import threading
import time

PROMPTS = ("ENTER ANSWER JSON PATH: ", "ENTER OFFER JSON PATH: ")

FINAL_BLOCK = [
    "",
    "===== K2D-B STATE =====",
    "TWO_WINDOWS_REQUIRED=TRUE",
    "DIFFERENT_NETWORKS_REQUIRED=TRUE",
    "WEBRTC_CONNECTED=PASS",
    "OPUS_ENCODE=PASS",
    "RTP_TRANSMIT=PASS",
    "RTP_RECEIVE=PASS",
    "OPUS_DECODE=PASS",
    "OPUS_DECODED_SIGNAL=PASS",
    "REAL_AUDIO_ENDPOINT_USED=FALSE",
    "TURN_CONFIGURED=FALSE",
    "AUTHORITY_ESTABLISHED=FALSE",
    "IMPLEMENTATION_FREEZE=FALSE",
    "M47_P6_K2D_C=PASS",
]


class Side:
    """One side of the call: a process started in a namespace, its lines and its resource use."""

    def __init__(self, name, namespace, command, directory, env):
        self.name = name
        self.directory = directory
        os.makedirs(directory, exist_ok=True)
        self.started = time.monotonic()
        self.process = subprocess.Popen(["ip", "netns", "exec", namespace] + command, cwd=directory,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env)
        self.lines = []  # (seconds since start, text)
        self.raw_stdout = b""  # every byte as printed, prompts included
        self.stderr = b""
        self.returncode = None
        self.cpu_seconds = None
        self.peak_rss_kb = None
        self._changed = threading.Condition()
        self._threads = [threading.Thread(target=self._read_stdout, daemon=True),
                         threading.Thread(target=self._read_stderr, daemon=True),
                         threading.Thread(target=self._reap, daemon=True)]
        for t in self._threads:
            t.start()

    def _read_stdout(self):
        pending = b""
        for chunk in iter(lambda: self.process.stdout.read1(65536), b""):
            pending += chunk
            self.raw_stdout += chunk
            *complete, pending = pending.split(b"\n")
            now = time.monotonic() - self.started
            with self._changed:
                for raw in complete:
                    text = raw.decode("utf-8", "replace")
                    for prompt in PROMPTS:
                        if text.startswith(prompt):
                            text = text[len(prompt):]
                    self.lines.append((now, text))
                self._changed.notify_all()
        if pending:
            with self._changed:
                self.lines.append((time.monotonic() - self.started, pending.decode("utf-8", "replace")))

    def _read_stderr(self):
        self.stderr = self.process.stderr.read()

    def _reap(self):
        # `ip netns exec` execs the command, so this pid is the side's own process.
        _, status, usage = os.wait4(self.process.pid, 0)
        with self._changed:
            self.process.returncode = self.returncode = os.waitstatus_to_exitcode(status)
            self.cpu_seconds = usage.ru_utime + usage.ru_stime
            self.peak_rss_kb = usage.ru_maxrss
            self._changed.notify_all()

    def wait_line(self, text, deadline):
        """Waits until a line equal to `text` was printed; False if the process ended or time ran out."""
        with self._changed:
            while True:
                if any(line == text for _, line in self.lines):
                    return True
                remaining = deadline - time.monotonic()
                if self.returncode is not None or remaining <= 0:
                    return False
                self._changed.wait(min(remaining, 0.5))

    def type_line(self, text):
        self.typed_at = time.monotonic()
        try:
            self.process.stdin.write(text.encode() + b"\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            pass

    def wait_exit(self, deadline):
        with self._changed:
            while self.returncode is None and time.monotonic() < deadline:
                self._changed.wait(0.5)
        if self.returncode is None:
            os.kill(self.process.pid, signal.SIGKILL)
            with self._changed:
                while self.returncode is None:
                    self._changed.wait(0.5)
            self.timed_out = True
        for t in self._threads[:2]:
            t.join(5)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:
                pass

    def time_of(self, text):
        for t, line in self.lines:
            if line == text:
                return t
        return None

    def clock_of(self, text):
        """When `text` was printed, on the monotonic clock (as time.monotonic() reads it)."""
        t = self.time_of(text)
        return None if t is None else self.started + t

    def value_of(self, key):
        for _, line in self.lines:
            if line.startswith(key + "="):
                return line[len(key) + 1:]
        return None

    def text(self):
        return "\n".join(line for _, line in self.lines)

    timed_out = False
    typed_at = None  # when the operator last typed at the side's prompt, on the monotonic clock


def run_call(offer_ns, offer_command, answer_ns, answer_command, directory, env, limit=180, answer_delay=0,
             offer_delay=0, carry_offer=shutil.copy, on_start=None):
    """Runs both sides to their end and returns (offer side, answer side). `offer_delay` and
    `answer_delay` are how long the operator takes to carry each file once it is written (seconds);
    `limit` does not count them. `carry_offer(written, carried)` puts the offer file where the
    answering side reads it (a plain copy unless a test changes it on the way). `on_start(offer,
    answer)` is called once both sides have started, for a test that watches them as they run."""
    deadline = time.monotonic() + limit + offer_delay + answer_delay
    answer = Side("answer", answer_ns, answer_command, os.path.join(directory, "answer"), env)
    offer = Side("offer", offer_ns, offer_command, os.path.join(directory, "offer"), env)
    try:
        if on_start:
            on_start(offer, answer)
        if offer.wait_line("COPY k2d-offer.json TO ANSWER MACHINE.", deadline):
            time.sleep(offer_delay)
            carry_offer(os.path.join(offer.directory, "k2d-offer.json"), os.path.join(answer.directory, "carried-offer.json"))
            answer.type_line("carried-offer.json")
            if answer.wait_line("COPY k2d-answer.json TO OFFER MACHINE.", deadline):
                time.sleep(answer_delay)
                shutil.copy(os.path.join(answer.directory, "k2d-answer.json"),
                            os.path.join(offer.directory, "carried-answer.json"))
                offer.type_line("carried-answer.json")
    finally:
        # A side still at its prompt sees the end of input.
        for side in (offer, answer):
            try:
                side.process.stdin.close()
            except OSError:
                pass
        offer.wait_exit(deadline)
        answer.wait_exit(deadline)
    return offer, answer


def final_block_problems(side):
    """Problems with a side that should have completed a call with our program."""
    problems = []
    texts = [line for _, line in side.lines]
    if side.returncode != 0:
        problems.append("%s exited %s: %s" % (side.name, side.returncode, side.stderr.decode(errors="replace").strip()))
    if texts[-len(FINAL_BLOCK):] != FINAL_BLOCK:
        problems.append("%s does not end with the final block" % side.name)
    for key, want in (("RTP_PACKETS_RECEIVED", "100"), ("OPUS_DECODED_SAMPLES", "192000"),
                      ("RTP_PACKETS_SENT", "100")):
        if side.value_of(key) != want:
            problems.append("%s %s=%s" % (side.name, key, side.value_of(key)))
    nonzero = side.value_of("OPUS_DECODED_NONZERO_SAMPLES")
    if not nonzero or not nonzero.isdigit() or int(nonzero) == 0:
        problems.append("%s OPUS_DECODED_NONZERO_SAMPLES=%s" % (side.name, nonzero))
    return problems


def bytes_match_problems(sender, receiver):
    sent = sender.value_of("RTP_PAYLOAD_BYTES_SENT")
    received = receiver.value_of("RTP_PAYLOAD_BYTES_RECEIVED")
    if sent is None or sent != received:
        return ["%s received %s payload bytes, %s sent %s" % (receiver.name, received, sender.name, sent)]
    return []


WINE_RUN = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                        "tests", "windows", "wine_run.sh")


def side_command(program, work, side_name):
    """The command that runs `program` as one side. A Windows program (.exe) runs under wine in a
    prefix of that side's own, a copy of the one WINEPREFIX names: wine's server owns a prefix's
    sockets, so two namespaces sharing one would send from each other's addresses."""
    if not program.endswith(".exe"):
        return [program]
    template = os.environ.get("WINEPREFIX")
    if not template:
        raise RuntimeError("WINEPREFIX must name a wine prefix to run %s in" % program)
    prefix = os.path.join(work, "wine-" + side_name)
    if not os.path.isdir(prefix):
        subprocess.run(["cp", "-a", template, prefix], check=True)
    return ["env", "WINEPREFIX=" + prefix, "sh", WINE_RUN, program]


def stop_wine_servers(work):
    """Ends the wine servers of the prefixes side_command made (each one started in its side's
    namespace by the first program run there)."""
    for name in os.listdir(work):
        if name.startswith("wine-"):
            subprocess.run(["env", "WINEPREFIX=" + os.path.join(work, name), "wineserver", "-k"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def program_env(stun_host):
    env = {k: v for k, v in os.environ.items() if not k.startswith("GST_")}
    env["TAVRIN_STUN_HOST"] = stun_host
    return env


def report_run(run, problems, sides):
    """Prints one run's outcome, with every side's output when it went wrong; 1 if it did."""
    print("run %d: %s" % (run, "ok" if not problems else "FAILED"))
    for p in problems:
        print("  " + p)
    if problems:
        for side in sides:
            print("  --- %s stdout\n%s\n  --- %s stderr\n%s" % (side.name, side.text(), side.name,
                                                                side.stderr.decode(errors="replace")))
    return 1 if problems else 0
