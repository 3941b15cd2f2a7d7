"""Network namespaces for call tests, created and removed by the test itself.

Two layouts:
  flat: two hosts on one link (10.77.0.1 and 10.77.0.2); the STUN server runs on host A.
  nat:  two private networks (10.1.0.0/24, 10.2.0.0/24), each behind its own NAT router
        (iptables MASQUERADE, inbound WAN traffic to the router itself dropped, as a home
        router does), joined by a "public" router namespace (198.51.100.1) that runs the
        STUN server. The public router knows no route into either private network, so host
        candidates cannot reach each other: only server-reflexive ones can.
Nothing here routes outside the namespaces it creates.
"""

import math
import os
import re
import shutil
import signal
import subprocess
import sys
import time

STUN_PORT = 19302


def _run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _ns(ns, *args):
    _run("ip", "netns", "exec", ns, *args)


def exit_on_sigterm():
    """Turns a termination request (a test runner's time-out) into a normal exit, so that the
    namespaces and the STUN server are still removed."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))


def start_network_test():
    """Every namespace test starts here: without root it reports itself skipped (exit 77);
    with root, a runner's time-out still removes what the test made."""
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces need root")
        sys.exit(77)
    exit_on_sigterm()


class Topology:
    """Namespaces and links; `host_a`, `host_b` are where the peers run, `stun_ns`/`stun_ip`
    where the STUN server listens."""

    def __init__(self, layout, tag=None, udp_timeout=None):
        """`udp_timeout`: with the nat layout, both routers forget a UDP mapping that has carried no
        packet for this many seconds, whether or not it ever carried an answer (Linux's default is
        30 s for a mapping that never did, 120 s for one that did)."""
        self.layout = layout
        self.tag = tag or "tvm%d" % os.getpid()
        self.udp_timeout = udp_timeout
        self.namespaces = []
        self.watchers = []
        self.stun_process = None
        self.name_server = None
        self.resolver_dirs = []
        if layout == "flat":
            self.host_a, self.host_b = self.tag + "a", self.tag + "b"
            self.stun_ns, self.stun_ip = self.host_a, "10.77.0.1"
        elif layout == "nat":
            self.host_a, self.host_b = self.tag + "ha", self.tag + "hb"
            self.nat_a, self.nat_b = self.tag + "na", self.tag + "nb"
            self.public = self.tag + "pub"
            self.stun_ns, self.stun_ip = self.public, "198.51.100.1"
        else:
            raise ValueError(layout)

    def _add_ns(self, name):
        _run("ip", "netns", "add", name)
        self.namespaces.append(name)
        _ns(name, "ip", "link", "set", "lo", "up")

    def _link(self, ns1, if1, addr1, ns2, if2, addr2):
        _run("ip", "link", "add", if1, "netns", ns1, "type", "veth", "peer", "name", if2, "netns", ns2)
        _ns(ns1, "ip", "addr", "add", addr1, "dev", if1)
        _ns(ns2, "ip", "addr", "add", addr2, "dev", if2)
        _ns(ns1, "ip", "link", "set", if1, "up")
        _ns(ns2, "ip", "link", "set", if2, "up")

    def create(self):
        try:
            if self.layout == "flat":
                self._add_ns(self.host_a)
                self._add_ns(self.host_b)
                self._link(self.host_a, "eth0", "10.77.0.1/24", self.host_b, "eth0", "10.77.0.2/24")
            else:
                for name in (self.public, self.nat_a, self.nat_b, self.host_a, self.host_b):
                    self._add_ns(name)
                self._link(self.public, "wana", "198.51.100.1/26", self.nat_a, "wan", "198.51.100.2/26")
                self._link(self.public, "wanb", "198.51.100.65/26", self.nat_b, "wan", "198.51.100.66/26")
                _ns(self.public, "sysctl", "-qw", "net.ipv4.ip_forward=1")
                for nat, host, net in ((self.nat_a, self.host_a, "10.1.0"), (self.nat_b, self.host_b, "10.2.0")):
                    self._link(nat, "lan", net + ".1/24", host, "eth0", net + ".2/24")
                    _ns(host, "ip", "route", "add", "default", "via", net + ".1")
                    gateway = "198.51.100.1" if nat == self.nat_a else "198.51.100.65"
                    _ns(nat, "ip", "route", "add", "default", "via", gateway)
                    _ns(nat, "sysctl", "-qw", "net.ipv4.ip_forward=1")
                    _ns(nat, "iptables", "-t", "nat", "-A", "POSTROUTING", "-o", "wan", "-j", "MASQUERADE")
                    # Without this, a connectivity check that reaches the router before its own
                    # side has sent anything is recorded by conntrack as a flow to the router on
                    # the very port the reply mapping needs; MASQUERADE then picks another port
                    # and hole punching fails (seen: every call timed out).
                    _ns(nat, "iptables", "-A", "INPUT", "-i", "wan", "-j", "DROP")
                    if self.udp_timeout is not None:
                        for name in ("nf_conntrack_udp_timeout", "nf_conntrack_udp_timeout_stream"):
                            _ns(nat, "sysctl", "-qw", "net.netfilter.%s=%d" % (name, self.udp_timeout))
        except Exception:
            self.destroy()
            raise
        return self

    def public_address_of(self, host):
        """The address the peer's NAT shows to the public side (its WAN address)."""
        if self.layout == "flat":
            return "10.77.0.1" if host == self.host_a else "10.77.0.2"
        return "198.51.100.2" if host == self.host_a else "198.51.100.66"

    def _wait_for_udp_port(self, process, port, what, log):
        """Returns once `process` has bound UDP `port` in the STUN server's namespace."""
        for _ in range(100):
            out = subprocess.run(["ip", "netns", "exec", self.stun_ns, "ss", "-Hlun", "sport", "= :%d" % port],
                                 capture_output=True, text=True).stdout
            if out.strip():
                return
            if process.poll() is not None:
                raise RuntimeError("%s exited at start; see %s" % (what, log))
            time.sleep(0.05)
        raise RuntimeError("%s did not bind its port" % what)

    def start_stun(self, log_dir, rfc5389_only=False):
        """Starts coturn as the STUN server. With `rfc5389_only` it answers only requests that carry
        the RFC 5389 magic cookie, as coturn's shipped configuration does."""
        log = os.path.join(log_dir, "stun.log")
        self.stun_process = subprocess.Popen(
            ["ip", "netns", "exec", self.stun_ns, "turnserver", "--stun-only", "-n", "--no-cli", "--no-tls",
             "--no-dtls", "-L", self.stun_ip, "-p", str(STUN_PORT), "--log-file", log, "--simple-log",
             "--no-stdout-log", "--pidfile", os.path.join(log_dir, "stun.pid"),
             "--userdb", os.path.join(log_dir, "stun.sqlite")]
            + (["--no-stun-backward-compatibility"] if rfc5389_only else []),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_for_udp_port(self.stun_process, STUN_PORT, "STUN server", log)

    def drop_handshake_packets(self, percent, at_random=False):
        """Drops `percent` of the STUN and DTLS packets between the two hosts of the flat layout,
        each way, with nftables in host A; RTP and RTCP pass, and so does the traffic of the STUN
        server (only the peers' own handshake is lost). Without `at_random` the same k of every n
        packets of each direction are dropped (20: the 1st of every 5; 40: the 1st and 2nd of
        every 5), so that a run is repeatable."""
        if self.layout != "flat":
            raise ValueError("handshake loss needs the flat layout")
        # The first byte of the UDP payload: 0-3 STUN, 20-63 DTLS, 128-191 RTP and RTCP.
        handshake = "udp sport != %d udp dport != %d @th,64,8 < 64" % (STUN_PORT, STUN_PORT)
        share = math.gcd(percent, 100)
        chance = ("numgen random mod 100 < %d" % percent) if at_random else (
            "numgen inc mod %d < %d" % (100 // share, percent // share))
        rules = "table inet handshake_loss {\n"
        for chain, hook, device in (("outbound", "output", "oifname"), ("inbound", "input", "iifname")):
            rules += "  chain %s {\n    type filter hook %s priority 0; policy accept;\n" % (chain, hook)
            rules += "    %s \"eth0\" %s %s counter drop\n  }\n" % (device, handshake, chance)
        rules += "}\n"
        subprocess.run(["ip", "netns", "exec", self.host_a, "nft", "-f", "-"], input=rules.encode(), check=True)

    def drop_stun_server_packets(self, percent, at_random=False):
        """Drops `percent` of the packets to and from the STUN server, each way, with nftables in its
        namespace; nothing else is touched. Without `at_random` every n-th packet of each direction
        is dropped, so that a run is repeatable."""
        chance = ("numgen random mod 100 < %d" % percent) if at_random else ("numgen inc mod %d == 0" % round(100 / percent))
        rules = "table inet stun_loss {\n"
        for chain, hook, match in (("inbound", "input", "udp dport %d" % STUN_PORT),
                                   ("outbound", "output", "udp sport %d" % STUN_PORT)):
            rules += "  chain %s {\n    type filter hook %s priority 0; policy accept;\n" % (chain, hook)
            rules += "    %s %s counter drop\n  }\n" % (match, chance)
        rules += "}\n"
        subprocess.run(["ip", "netns", "exec", self.stun_ns, "nft", "-f", "-"], input=rules.encode(), check=True)

    def stun_server_drops(self):
        """Packets dropped so far by drop_stun_server_packets: (to the server, from the server)."""
        out = subprocess.run(["ip", "netns", "exec", self.stun_ns, "nft", "list", "table", "inet", "stun_loss"],
                             capture_output=True, text=True).stdout
        return [int(n) for n in re.findall(r"counter packets (\d+)", out)]

    def start_slow_name_server(self, log_dir, name, delay):
        """A name server beside the STUN server that answers `name` with the STUN server's address,
        each answer `delay` seconds late, and both hosts' resolver pointed at it (`ip netns exec`
        puts /etc/netns/NS/resolv.conf in place of /etc/resolv.conf). A delay at or above the
        resolver's default 5 s per try comes with a resolver configured to wait that long."""
        here = os.path.dirname(os.path.abspath(__file__))
        self.name_server = subprocess.Popen(
            ["ip", "netns", "exec", self.stun_ns, "/usr/bin/python3", os.path.join(here, "slow_dns.py"),
             "--listen", self.stun_ip, "--name", name, "--address", self.stun_ip, "--delay", str(delay)],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(log_dir, "dns.log"), "wb"))
        options = "options timeout:%d attempts:1\n" % (int(delay) + 5) if delay >= 4 else ""
        for host in (self.host_a, self.host_b):
            directory = os.path.join("/etc/netns", host)
            os.makedirs(directory, exist_ok=True)
            self.resolver_dirs.append(directory)
            with open(os.path.join(directory, "resolv.conf"), "w") as f:
                f.write("nameserver %s\n%s" % (self.stun_ip, options))
        self._wait_for_udp_port(self.name_server, 53, "name server", os.path.join(log_dir, "dns.log"))

    def handshake_drops(self):
        """Packets dropped so far by drop_handshake_packets, per direction."""
        out = subprocess.run(["ip", "netns", "exec", self.host_a, "nft", "list", "table", "inet", "handshake_loss"],
                             capture_output=True, text=True).stdout
        return [int(n) for n in re.findall(r"counter packets (\d+)", out)]

    def watch_udp(self, namespace, path):
        """Logs every UDP datagram crossing `namespace`'s interfaces to `path` (udp_watch.py) from
        now until the topology is destroyed."""
        here = os.path.dirname(os.path.abspath(__file__))
        watcher = subprocess.Popen(["ip", "netns", "exec", namespace, "/usr/bin/python3",
                                    os.path.join(here, "udp_watch.py"), path],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.watchers.append(watcher)
        if watcher.stdout.readline().strip() != b"ready":
            raise RuntimeError("the UDP watcher in %s did not start" % namespace)

    def stop_stun(self):
        if self.stun_process and self.stun_process.poll() is None:
            self.stun_process.terminate()
            try:
                self.stun_process.wait(5)
            except subprocess.TimeoutExpired:
                self.stun_process.kill()
                self.stun_process.wait()
        self.stun_process = None

    def destroy(self):
        self.stop_stun()
        for watcher in self.watchers:
            watcher.terminate()
            watcher.wait()
        self.watchers = []
        if self.name_server:
            self.name_server.kill()
            self.name_server.wait()
            self.name_server = None
        for directory in self.resolver_dirs:
            shutil.rmtree(directory, ignore_errors=True)
        self.resolver_dirs = []
        for name in reversed(self.namespaces):
            subprocess.run(["ip", "netns", "del", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.namespaces = []

    def __enter__(self):
        return self.create()

    def __exit__(self, *exc):
        self.destroy()
