package peer

import (
	"errors"
	"sync"

	"github.com/pion/sdp/v3"
)

// The peer that takes the DTLS client role completes its handshake only when the server's last
// flight reaches it. If that flight is lost, the server (this side) is connected and sending for a
// second or more while the client still resends its own flight and drops every media packet it
// gets. So a side that is the DTLS server holds its outgoing packets until the peer shows it can
// decrypt (its first media packet arrives) or a time limit passes, then sends them in order.
// heldSender is that queue; a DTLS client releases it at once.
type heldSender struct {
	mu       sync.Mutex
	released bool
	held     [][]byte
	write    func([]byte) error
}

// Far more than the packets of the longest hold; a peer that lets more pile up is not answering.
const maxHeldPackets = 1000

var errTooManyHeld = errors.New("the peer has not become ready to receive")

func (h *heldSender) send(packet []byte) error {
	h.mu.Lock()
	defer h.mu.Unlock()
	if h.released {
		return h.write(packet)
	}
	if len(h.held) >= maxHeldPackets {
		return errTooManyHeld
	}
	h.held = append(h.held, append([]byte(nil), packet...))
	return nil
}

// Sends what is held, in order, and every later packet at once. Only the first call does anything;
// the first write error is returned.
func (h *heldSender) release() error {
	h.mu.Lock()
	defer h.mu.Unlock()
	if h.released {
		return nil
	}
	h.released = true
	var first error
	for _, packet := range h.held {
		if err := h.write(packet); err != nil && first == nil {
			first = err
		}
	}
	h.held = nil
	return first
}

// Whether a description's author takes the DTLS client role ("a=setup:active", at session or media
// level), which makes this side the DTLS server.
func authorIsDTLSClient(description *sdp.SessionDescription) bool {
	for _, attribute := range description.Attributes {
		if attribute.Key == "setup" {
			return attribute.Value == "active"
		}
	}
	for _, media := range description.MediaDescriptions {
		for _, attribute := range media.Attributes {
			if attribute.Key == "setup" {
				return attribute.Value == "active"
			}
		}
	}
	return false
}
