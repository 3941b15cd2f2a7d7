package peer

import (
	"errors"
	"reflect"
	"testing"
)

func TestHeldSenderKeepsOrderAcrossTheRelease(t *testing.T) {
	var written []string
	h := heldSender{write: func(p []byte) error { written = append(written, string(p)); return nil }}
	buffer := []byte("1")
	if err := h.send(buffer); err != nil {
		t.Fatal(err)
	}
	buffer[0] = 'x' // the caller may reuse its buffer: what is held is a copy
	_ = h.send([]byte("2"))
	if len(written) != 0 {
		t.Fatalf("sent before the release: %v", written)
	}
	if err := h.release(); err != nil {
		t.Fatal(err)
	}
	_ = h.send([]byte("3"))
	_ = h.release() // a second release sends nothing again
	if want := []string{"1", "2", "3"}; !reflect.DeepEqual(written, want) {
		t.Errorf("sent %v, want %v", written, want)
	}
}

func TestHeldSenderErrors(t *testing.T) {
	failure := errors.New("not sent")
	h := heldSender{write: func(p []byte) error {
		if p[0] == 'b' {
			return failure
		}
		return nil
	}}
	for i := 0; i < maxHeldPackets; i++ {
		if err := h.send([]byte("a")); err != nil {
			t.Fatalf("packet %d: %v", i, err)
		}
	}
	if err := h.send([]byte("a")); !errors.Is(err, errTooManyHeld) {
		t.Errorf("one more than the limit: %v", err)
	}
	h.held[1] = []byte("b")
	if err := h.release(); !errors.Is(err, failure) {
		t.Errorf("the release hid a failed write: %v", err)
	}
	if err := h.send([]byte("b")); !errors.Is(err, failure) {
		t.Errorf("a write after the release: %v", err)
	}
}

func TestAuthorIsDTLSClient(t *testing.T) {
	for _, c := range []struct {
		name, attributes string
		want             bool
	}{
		{"active in the media section", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=setup:active\r\n", true},
		{"active at session level", "a=setup:active\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", true},
		{"passive", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=setup:passive\r\n", false},
		{"an offer's actpass", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=setup:actpass\r\n", false},
		{"none", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", false},
	} {
		if got := authorIsDTLSClient(parseDescription(t, c.attributes)); got != c.want {
			t.Errorf("%s: got %v", c.name, got)
		}
	}
}
