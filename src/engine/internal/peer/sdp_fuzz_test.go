package peer

import (
	"os"
	"path/filepath"
	"strings"
	"testing"
)

// A session description from the peer, as its offer, on a fresh peer with its track, as the
// answering side applies it: refused or applied, never a panic; an applied one is answered too. A
// description over largestDescription is always refused.
func FuzzRemoteDescription(f *testing.F) {
	ours := openFuzzPeer(f)
	offer, err := ours.CreateDescription(true)
	ours.Release()
	if err != nil {
		f.Fatal(err)
	}
	f.Add(offer)
	header := "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
	f.Add(header + "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=recvonly\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n")
	f.Add(header + "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\n")
	f.Add(header + "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n")
	// The descriptions the C++ side's harness starts from.
	seeds, _ := filepath.Glob("../../../../fuzz/corpus/sdp/*")
	for _, name := range seeds {
		text, err := os.ReadFile(name)
		if err != nil {
			f.Fatal(err)
		}
		f.Add(string(text))
	}
	f.Fuzz(func(t *testing.T, text string) {
		p := openFuzzPeer(t)
		defer p.Release()
		_, err := p.SetDescription(false, sdpOffer, text)
		if len(text) > largestDescription && (err == nil || !strings.Contains(err.Error(), "more than")) {
			t.Fatalf("a description of %d bytes: %v", len(text), err)
		}
		if err == nil {
			_, _ = p.CreateDescription(false)
		}
	})
}

func openFuzzPeer(t testing.TB) *Peer {
	p, err := Open(1, Config{HostIPs: "127.0.0.1", IncludeLoopback: true, PayloadType: testPayloadType,
		ClockRate: 48000, Channels: 2}, func(uint64, int32, int32, []byte) {})
	if err != nil {
		t.Fatal(err)
	}
	if err := p.AddTrack("fuzz-stream", "fuzz-track", testSSRC); err != nil {
		p.Release()
		t.Fatal(err)
	}
	return p
}
