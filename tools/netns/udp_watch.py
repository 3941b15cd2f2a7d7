#!/usr/bin/python3
"""Writes one line for each UDP datagram, IPv4 or IPv6, that crosses an interface of the network
namespace it runs in, loopback included, until it is ended:

    TIME INTERFACE in|out SOURCE DESTINATION

TIME is the system's monotonic clock in seconds (Python's time.monotonic() in any process of this
machine reads the same clock). "out" is a datagram this namespace sent, "in" one it received or
forwards. An address is IP:PORT, or [IP]:PORT for IPv6 (endpoint() reads it back). Prints "ready"
on standard output once it is listening.

    ip netns exec NS udp_watch.py FILE
"""

import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003  # a socket for one protocol sees only what arrives; this one sees what leaves too
ETH_P_IP = 0x0800
ETH_P_IPV6 = 0x86DD
UDP = 17


def endpoint(text):
    """(address, port) of an IP:PORT or [IP]:PORT this script wrote."""
    address, port = text.rsplit(":", 1)
    return address.strip("[]"), int(port)


def read(path):
    """(time, interface, direction, source, destination) of each line written so far."""
    with open(path, encoding="utf-8") as f:
        return [(float(t), i, d, s, o) for t, i, d, s, o in (line.split() for line in f if line.endswith("\n"))]


def main():
    # SOCK_DGRAM: the kernel strips the link layer, each datagram starts at its IP header.
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_ALL))
    with open(sys.argv[1], "w", buffering=1) as out:
        print("ready", flush=True)
        while True:
            data, (interface, protocol, kind, *_) = sock.recvfrom(65535)
            now = time.monotonic()
            if protocol == ETH_P_IP and len(data) >= 28 and data[9] == UDP:
                header = (data[0] & 0x0F) * 4
                source, destination = socket.inet_ntoa(data[12:16]), socket.inet_ntoa(data[16:20])
            elif protocol == ETH_P_IPV6 and len(data) >= 48 and data[6] == UDP:
                header = 40
                source = "[%s]" % socket.inet_ntop(socket.AF_INET6, data[8:24])
                destination = "[%s]" % socket.inet_ntop(socket.AF_INET6, data[24:40])
            else:
                continue
            source_port, destination_port = struct.unpack("!HH", data[header:header + 4])
            out.write("%.6f %s %s %s:%d %s:%d\n" % (
                now, interface, "out" if kind == socket.PACKET_OUTGOING else "in",
                source, source_port, destination, destination_port))


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
