package peer

import (
	"context"
	"errors"
	"net"
	"net/netip"
	"strconv"
	"time"

	"github.com/pion/transport/v5"
)

// ICE looks up the STUN server's name while it gathers. The system resolver may take as long as
// its own configuration allows (several servers, retries), which can outlast the call's whole
// gathering time; this bound keeps a hanging name service from holding gathering open, so that
// the host candidates still go out.
const stunLookupLimit = 11 * time.Second

type lookupFunc func(ctx context.Context, network, host string) ([]netip.Addr, error)

// The system network with name look-ups bounded in time.
type boundedLookupNet struct {
	transport.Net
	limit  time.Duration
	lookup lookupFunc
}

func newBoundedLookupNet(system transport.Net, limit time.Duration) boundedLookupNet {
	return boundedLookupNet{Net: system, limit: limit, lookup: net.DefaultResolver.LookupNetIP}
}

func (n boundedLookupNet) ResolveUDPAddr(network, address string) (*net.UDPAddr, error) {
	host, portText, err := net.SplitHostPort(address)
	if err != nil {
		return nil, err
	}
	port, err := strconv.ParseUint(portText, 10, 16)
	if err != nil {
		return nil, &net.AddrError{Err: "invalid port", Addr: address}
	}
	family := map[string]string{"udp": "ip", "udp4": "ip4", "udp6": "ip6"}[network]
	if family == "" {
		return nil, net.UnknownNetworkError(network)
	}
	ctx, cancel := context.WithTimeout(context.Background(), n.limit)
	defer cancel()
	addresses, err := n.lookup(ctx, family, host)
	if err != nil {
		return nil, err
	}
	for _, address := range addresses {
		address = address.Unmap()
		if family == "ip4" && !address.Is4() || family == "ip6" && !address.Is6() {
			continue
		}
		return net.UDPAddrFromAddrPort(netip.AddrPortFrom(address, uint16(port))), nil
	}
	return nil, errors.New("no " + family + " address for " + host)
}
