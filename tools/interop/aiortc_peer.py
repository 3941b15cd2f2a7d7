#!/usr/bin/python3
"""Another WebRTC stack as the far side of a call: plays the offer or answer role through the
same signal files and prompts as the intercom program, sends a 440 Hz tone as Opus RTP (its own
encoder), and checks what arrives from the other side.

Prints KEY=VALUE lines; exits 0 when exactly `--expect` Opus packets arrived and decoded to a
non-silent signal, 1 otherwise (with an "Error: " line on standard error).
"""

import argparse
import asyncio
import fractions
import math
import struct
import sys
import time

import av
from aiortc import RTCConfiguration, RTCIceServer, RTCPeerConnection, RTCSessionDescription
from aiortc.codecs import CODECS
from aiortc.mediastreams import MediaStreamError, MediaStreamTrack
from aiortc.rtcrtpreceiver import RTCRtpReceiver

from peer_signals import read_signal_file, say, write_signal_file

OPUS_PT = 111




def opus_on_111():
    # Opus on the payload type the intercom uses, as browsers number it; the stack's other audio
    # codecs stay on offer, so the intercom has to pick Opus out of them.
    for codec in CODECS["audio"]:
        if codec.mimeType.lower() == "audio/opus":
            codec.payloadType = OPUS_PT


class ReceivedPackets:
    """Counts the Opus RTP packets the stack hands to its receiver, before its jitter buffer."""

    def __init__(self):
        self.count = 0
        self.payload_bytes = 0
        self.enough = asyncio.Event()
        self.expect = 0

    def expecting(self, count):
        self.expect = count
        if count == 0:
            self.enough.set()

    def install(self):
        original = RTCRtpReceiver._handle_rtp_packet
        counter = self

        async def counting(receiver, packet, arrival_time_ms):
            if packet.payload_type == OPUS_PT:
                counter.count += 1
                counter.payload_bytes += len(packet.payload)
                if counter.count >= counter.expect:
                    counter.enough.set()
            return await original(receiver, packet, arrival_time_ms)

        RTCRtpReceiver._handle_rtp_packet = counting


class ToneTrack(MediaStreamTrack):
    """A 440 Hz stereo tone (or digital silence) in 20 ms frames, paced in real time, ending after
    `frames` frames."""

    kind = "audio"

    def __init__(self, frames, silent):
        super().__init__()
        self.frames = frames
        self.amplitude = 0 if silent else 12000
        self.sent = 0
        self.start = None
        self.done = asyncio.Event()
        if frames == 0:
            self.done.set()

    async def recv(self):
        if self.sent >= self.frames:
            self.done.set()
            self.stop()
            raise MediaStreamError
        if self.start is None:
            self.start = time.monotonic()
        wait = self.start + self.sent * 0.02 - time.monotonic()
        if wait > 0:
            await asyncio.sleep(wait)
        samples = []
        for k in range(960):
            n = self.sent * 960 + k
            v = int(math.sin(2 * math.pi * 440 * n / 48000) * self.amplitude)
            samples += (v, v)
        frame = av.AudioFrame(format="s16", layout="stereo", samples=960)
        frame.planes[0].update(struct.pack("<%dh" % len(samples), *samples))
        frame.sample_rate = 48000
        frame.pts = self.sent * 960
        frame.time_base = fractions.Fraction(1, 48000)
        self.sent += 1
        return frame


async def decoded_frames(track, nonzero):
    try:
        while True:
            frame = await track.recv()
            if any(bytes(frame.planes[0])):
                nonzero[0] += 1
    except MediaStreamError:
        pass


async def run(args):
    opus_on_111()
    received = ReceivedPackets()
    received.expecting(args.expect)
    received.install()

    servers = [RTCIceServer(urls="stun:%s:19302" % args.stun)] if args.stun else []
    pc = RTCPeerConnection(RTCConfiguration(iceServers=servers))
    tone = ToneTrack(args.send, args.silent)
    connected = asyncio.Event()
    nonzero = [0]
    readers = []

    @pc.on("connectionstatechange")
    def on_state():
        say("CONNECTION_STATE", pc.connectionState)
        if pc.connectionState == "connected":
            connected.set()

    @pc.on("track")
    def on_track(track):
        say("REMOTE_TRACK", "OBSERVED")
        readers.append(asyncio.ensure_future(decoded_frames(track, nonzero)))

    # With nothing to send the peer announces no track of its own: it only receives.
    sending = args.send > 0
    if args.role == "offer":
        if sending:
            pc.addTrack(tone)
        else:
            pc.addTransceiver("audio", direction="recvonly")
        await pc.setLocalDescription(await pc.createOffer())
        write_signal_file("k2d-offer.json", "offer", pc.localDescription.sdp)
        say("SIGNAL_FILE_CREATED", "k2d-offer.json")
        print("COPY k2d-offer.json TO ANSWER MACHINE.", flush=True)
        answer = RTCSessionDescription(read_signal_file("ENTER ANSWER JSON PATH: ", "answer"), "answer")
        await pc.setRemoteDescription(answer)
        say("REMOTE_ANSWER_APPLIED", "PASS")
    else:
        remote = RTCSessionDescription(read_signal_file("ENTER OFFER JSON PATH: ", "offer"), "offer")
        await pc.setRemoteDescription(remote)
        say("REMOTE_OFFER_APPLIED", "PASS")
        if sending:
            pc.addTrack(tone)
        await pc.setLocalDescription(await pc.createAnswer())
        write_signal_file("k2d-answer.json", "answer", pc.localDescription.sdp)
        say("SIGNAL_FILE_CREATED", "k2d-answer.json")
        print("COPY k2d-answer.json TO OFFER MACHINE.", flush=True)

    try:
        await asyncio.wait_for(connected.wait(), 60)
        say("WEBRTC_DIFFERENT_NETWORK_CONNECTION", "PASS")
        await asyncio.wait_for(received.enough.wait(), 30)
        await asyncio.wait_for(tone.done.wait(), 30)
        # Let the last frames reach the decoder before counting them; stay connected if asked.
        await asyncio.sleep(max(0.3, args.linger))
    except asyncio.TimeoutError:
        pass
    finally:
        say("RTP_PACKETS_SENT", tone.sent)
        say("RTP_PACKETS_RECEIVED", received.count)
        say("RTP_PAYLOAD_BYTES_RECEIVED", received.payload_bytes)
        say("DECODED_NONZERO_FRAMES", nonzero[0])
        await pc.close()
        for r in readers:
            r.cancel()

    if args.expect and received.count != args.expect:
        return "received %d Opus packets, expected %d" % (received.count, args.expect)
    if nonzero[0] == 0:
        return "no decoded frame carried sound"
    say("INTEROP_PEER", "PASS")
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("role", choices=("offer", "answer"))
    parser.add_argument("--stun", default="", help="STUN server address (port 19302)")
    parser.add_argument("--send", type=int, default=150, help="tone frames to send")
    parser.add_argument("--expect", type=int, default=100,
                        help="Opus packets expected from the peer (0: whatever arrives, no wait)")
    parser.add_argument("--silent", action="store_true", help="send digital silence instead of the tone")
    parser.add_argument("--linger", type=float, default=0, help="seconds to stay connected after sending")
    args = parser.parse_args()
    error = asyncio.run(run(args))
    if error:
        sys.stderr.write("Error: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
