#!/usr/bin/python3
"""Writes one line for each IPv4 UDP datagram that crosses an interface of the network namespace
it runs in (loopback left out), until it is ended:

    TIME INTERFACE in|out SOURCE_IP:PORT DESTINATION_IP:PORT

TIME is the system's monotonic clock in seconds (Python's time.monotonic() in any process of this
machine reads the same clock). "out" is a datagram this namespace sent, "in" one it received or
forwards. Prints "ready" on standard output once it is listening.

    ip netns exec NS udp_watch.py FILE
"""

import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003  # a socket for one protocol sees only what arrives; this one sees what leaves too
ETH_P_IP = 0x0800
UDP = 17


def main():
    # SOCK_DGRAM: the kernel strips the link layer, each datagram starts at its IP header.
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_ALL))
    with open(sys.argv[1], "w", buffering=1) as out:
        print("ready", flush=True)
        while True:
            data, (interface, protocol, kind, *_) = sock.recvfrom(65535)
            now = time.monotonic()
            if interface == "lo" or protocol != ETH_P_IP or len(data) < 28 or data[9] != UDP:
                continue
            header = (data[0] & 0x0F) * 4
            source_port, destination_port = struct.unpack("!HH", data[header:header + 4])
            out.write("%.6f %s %s %s:%d %s:%d\n" % (
                now, interface, "out" if kind == socket.PACKET_OUTGOING else "in",
                socket.inet_ntoa(data[12:16]), source_port, socket.inet_ntoa(data[16:20]), destination_port))


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
