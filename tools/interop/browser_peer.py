#!/usr/bin/python3
"""Headless Chromium as the far side of a call: plays the offer or answer role through the same
signal files and prompts as the intercom program, sends a 440 Hz tone from an oscillator through
the browser's own WebRTC stack, and counts through getStats what arrives from the other side.

Run it inside a network namespace: the browser gets a fresh profile, no background services and
no route out. Prints KEY=VALUE lines; exits 0 when exactly `--expect` audio packets arrived and
carried sound, 1 otherwise (with an "Error: " line on standard error).
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

from peer_signals import read_signal_file, say, write_signal_file

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "browser_peer.html")
CHROMIUM = "/usr/lib/chromium/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

BROWSER_FLAGS = [
    "--headless", "--no-sandbox", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-quic", "--disable-gpu",
    "--disable-dev-shm-usage", "--autoplay-policy=no-user-gesture-required",
    # Host candidates under their real addresses: the intercom cannot resolve mDNS names.
    "--disable-features=WebRtcHideLocalIpsWithMdns",
]


class Browser:
    def __init__(self, profile):
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in BROWSER_FLAGS + ["--user-data-dir=" + profile]:
            options.add_argument(flag)
        service = Service(executable_path=CHROMEDRIVER, log_path=os.path.abspath("chromedriver.log"))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_script_timeout(60)
        self.driver.get("file://" + PAGE)
        say("BROWSER_VERSION", self.driver.capabilities.get("browserVersion", "?"))

    def call(self, name, *args):
        result = self.driver.execute_async_script(
            "drive(arguments[0], arguments[1], arguments[arguments.length - 1]);", name, list(args))
        if "error" in result:
            raise RuntimeError("%s: %s" % (name, result["error"]))
        return result["value"]

    def quit(self):
        try:
            self.call("close")
        finally:
            self.driver.quit()


def wait_for(browser, ready, limit, last):
    """Polls the browser's counters until `ready` holds them or `limit` seconds pass."""
    deadline = time.monotonic() + limit
    while True:
        status = browser.call("status")
        if status["connection"] != last.get("connection"):
            say("CONNECTION_STATE", status["connection"])
        last.update(status)
        if ready(status) or time.monotonic() >= deadline or status["connection"] in ("failed", "closed"):
            return ready(status)
        time.sleep(0.1)


def run(args, browser):
    if args.role == "offer":
        sdp = browser.call("offer", args.stun)
        write_signal_file("k2d-offer.json", "offer", sdp)
        say("SIGNAL_FILE_CREATED", "k2d-offer.json")
        print("COPY k2d-offer.json TO ANSWER MACHINE.", flush=True)
        browser.call("accept", read_signal_file("ENTER ANSWER JSON PATH: ", "answer"))
        say("REMOTE_ANSWER_APPLIED", "PASS")
    else:
        remote = read_signal_file("ENTER OFFER JSON PATH: ", "offer")
        sdp = browser.call("answer", args.stun, remote)
        say("REMOTE_OFFER_APPLIED", "PASS")
        write_signal_file("k2d-answer.json", "answer", sdp)
        say("SIGNAL_FILE_CREATED", "k2d-answer.json")
        print("COPY k2d-answer.json TO OFFER MACHINE.", flush=True)

    last = {}
    try:
        if not wait_for(browser, lambda s: s["connection"] == "connected", 60, last):
            return "no connection (state %s)" % last.get("connection")
        say("WEBRTC_DIFFERENT_NETWORK_CONNECTION", "PASS")
        if last.get("connectMs") is not None:
            # The state above is polled; the page's own clock has when it changed.
            say("ANSWER_APPLIED_TO_CONNECTED_MS", "%.1f" % last["connectMs"])
        # The tone keeps going until the far side's packets are in and ours have had time to
        # reach it in full; the far side stops after its own count, so extra packets are harmless.
        wait_for(browser, lambda s: s["received"] >= args.expect, 30, last)
        wait_for(browser, lambda s: s["sent"] >= args.send, 30, last)
        time.sleep(args.linger)
        wait_for(browser, lambda s: True, 0, last)
    finally:
        say("RTP_PACKETS_SENT", last.get("sent"))
        say("RTP_PACKETS_RECEIVED", last.get("received"))
        say("RTP_PAYLOAD_BYTES_RECEIVED", last.get("bytes"))
        say("RECEIVED_CODEC", last.get("codec"))
        say("RECEIVED_AUDIO_ENERGY", last.get("energy"))

    if last.get("received") != args.expect:
        return "received %s audio packets, expected %d" % (last.get("received"), args.expect)
    if not last.get("energy"):
        return "the received audio carried no sound"
    say("BROWSER_PEER", "PASS")
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("role", choices=("offer", "answer"))
    parser.add_argument("--stun", default="", help="STUN server address (port 19302)")
    parser.add_argument("--send", type=int, default=150, help="send at least this many packets")
    parser.add_argument("--expect", type=int, default=100, help="audio packets expected from the peer")
    parser.add_argument("--linger", type=float, default=1.0, help="seconds to stay connected at the end")
    args = parser.parse_args()
    profile = tempfile.mkdtemp(prefix="profile-", dir=os.getcwd())
    browser = None
    try:
        browser = Browser(profile)
        error = run(args, browser)
    except Exception as e:  # noqa: BLE001 - any failure is this side's error line
        error = "%s: %s" % (type(e).__name__, str(e).strip().splitlines()[0] if str(e).strip() else "")
    finally:
        if browser:
            try:
                browser.quit()
            except Exception:  # noqa: BLE001 - already reporting the first failure
                pass
        shutil.rmtree(profile, ignore_errors=True)
    if error:
        sys.stderr.write("Error: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
