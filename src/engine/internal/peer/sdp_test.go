package peer

import (
	"strings"
	"testing"

	"github.com/pion/sdp/v3"
)

// A description with the given lines after a minimal session header.
func parseDescription(t *testing.T, lines string) *sdp.SessionDescription {
	t.Helper()
	var description sdp.SessionDescription
	if err := description.UnmarshalString("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n" + lines); err != nil {
		t.Fatal(err)
	}
	return &description
}

func TestSendsAudio(t *testing.T) {
	for _, c := range []struct {
		name  string
		media string
		want  bool
	}{
		{"sendrecv by default", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", true},
		{"sendonly", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendonly\r\n", true},
		{"recvonly", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=recvonly\r\n", false},
		{"inactive", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=inactive\r\n", false},
		{"a rejected section", "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\n", false},
		{"video only", "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n", false},
		{"a second audio section sends", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=recvonly\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", true},
	} {
		t.Run(c.name, func(t *testing.T) {
			if got := sendsAudio(parseDescription(t, c.media)); got != c.want {
				t.Errorf("got %v, want %v", got, c.want)
			}
		})
	}
}

// A description of exactly largestDescription bytes is applied; one byte more is refused unread.
func TestLargestRemoteDescription(t *testing.T) {
	ours := openFuzzPeer(t)
	offer, err := ours.CreateDescription(true)
	ours.Release()
	if err != nil {
		t.Fatal(err)
	}
	padded := func(size int) string {
		const attribute = "a=x-padding:"
		return offer + attribute + strings.Repeat("x", size-len(offer)-len(attribute)-2) + "\r\n"
	}
	for _, c := range []struct {
		size    int
		refused bool
	}{
		{largestDescription, false},
		{largestDescription + 1, true},
	} {
		p := openFuzzPeer(t)
		_, err := p.SetDescription(false, sdpOffer, padded(c.size))
		p.Release()
		if refused := err != nil && strings.Contains(err.Error(), "more than"); refused != c.refused || (!c.refused && err != nil) {
			t.Errorf("%d bytes: %v", c.size, err)
		}
	}
}
