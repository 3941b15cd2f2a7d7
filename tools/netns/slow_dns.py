#!/usr/bin/python3
"""A name server for tests that answers every query only after a delay: one name has one IPv4
address, every other question gets an empty answer. Runs until it is stopped.

  slow_dns.py --listen IP --name NAME --address IP --delay SECONDS
"""

import argparse
import socket
import threading
import time

import dns.message
import dns.rdatatype
import dns.rrset


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--listen", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--delay", type=float, default=0)
    args = parser.parse_args()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.listen, 53))
    wanted = args.name.rstrip(".").lower()

    def answer(data, client):
        time.sleep(args.delay)
        try:
            query = dns.message.from_wire(data)
        except Exception:
            return
        response = dns.message.make_response(query)
        for question in query.question:
            if question.rdtype == dns.rdatatype.A and question.name.to_text().rstrip(".").lower() == wanted:
                response.answer.append(dns.rrset.from_text(question.name, 60, "IN", "A", args.address))
        sock.sendto(response.to_wire(), client)

    while True:
        data, client = sock.recvfrom(4096)
        threading.Thread(target=answer, args=(data, client), daemon=True).start()


if __name__ == "__main__":
    main()
