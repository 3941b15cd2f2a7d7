package peer

import (
	"context"
	"errors"
	"net"
	"net/netip"
	"testing"
	"time"
)

func TestBoundedLookup(t *testing.T) {
	v4, v6 := netip.MustParseAddr("198.51.100.1"), netip.MustParseAddr("2001:db8::1")
	for _, c := range []struct {
		name, network, address string
		answer                 []netip.Addr
		wantFamily, want       string // want "" means an error
	}{
		{"a name", "udp4", "stun.test:19302", []netip.Addr{v4}, "ip4", "198.51.100.1:19302"},
		{"IPv4 picked among others", "udp4", "stun.test:19302", []netip.Addr{v6, v4}, "ip4", "198.51.100.1:19302"},
		{"a mapped IPv4 address", "udp4", "stun.test:3478", []netip.Addr{netip.AddrFrom16(v4.As16())}, "ip4", "198.51.100.1:3478"},
		{"no IPv4 address", "udp4", "stun.test:19302", []netip.Addr{v6}, "ip4", ""},
		{"no answer", "udp4", "stun.test:19302", nil, "ip4", ""},
		{"IPv6", "udp6", "stun.test:19302", []netip.Addr{v4, v6}, "ip6", "[2001:db8::1]:19302"},
		{"no port", "udp4", "stun.test", []netip.Addr{v4}, "", ""},
		{"a port out of range", "udp4", "stun.test:65536", []netip.Addr{v4}, "", ""},
		{"not UDP", "tcp4", "stun.test:19302", []netip.Addr{v4}, "", ""},
	} {
		t.Run(c.name, func(t *testing.T) {
			asked := ""
			n := boundedLookupNet{limit: time.Minute, lookup: func(_ context.Context, family, host string) ([]netip.Addr, error) {
				asked = family + " " + host
				return c.answer, nil
			}}
			got, err := n.ResolveUDPAddr(c.network, c.address)
			if c.want == "" {
				if err == nil {
					t.Errorf("got %v, want an error", got)
				}
			} else if err != nil || got.String() != c.want {
				t.Errorf("got %v, %v; want %s", got, err, c.want)
			}
			if c.wantFamily != "" && asked != c.wantFamily+" stun.test" {
				t.Errorf("looked up %q", asked)
			}
		})
	}
}

// A name service that never answers is given up on when the bound runs out.
func TestBoundedLookupGivesUpOnAHangingNameService(t *testing.T) {
	n := boundedLookupNet{limit: time.Millisecond, lookup: func(ctx context.Context, _, _ string) ([]netip.Addr, error) {
		<-ctx.Done()
		return nil, ctx.Err()
	}}
	if _, err := n.ResolveUDPAddr("udp4", "stun.test:19302"); !errors.Is(err, context.DeadlineExceeded) {
		t.Errorf("got %v, want the deadline", err)
	}
}

// The system network underneath still does everything else.
func TestBoundedLookupResolvesLiteralsWithTheSystemResolver(t *testing.T) {
	n := newBoundedLookupNet(nil, time.Second)
	got, err := n.ResolveUDPAddr("udp4", "127.0.0.1:19302")
	if err != nil || !got.IP.Equal(net.IPv4(127, 0, 0, 1)) || got.Port != 19302 {
		t.Errorf("got %v, %v", got, err)
	}
}
