package peer

import (
	"strings"
	"sync"
	"testing"
	"time"

	"github.com/pion/interceptor"
	"github.com/pion/rtp"
)

const (
	testSSRC        = 324478056
	testPayloadType = 111
	waitLimit       = 30 * time.Second // generous: only a broken engine takes this long
)

// What one peer reported, collected for the test.
type recorder struct {
	mu          sync.Mutex
	changed     *sync.Cond
	connections []int32
	gatherings  []int32
	packets     [][]byte
	ended       int
	faults      []string
}

func newRecorder() *recorder {
	r := &recorder{}
	r.changed = sync.NewCond(&r.mu)
	return r
}

func (r *recorder) event(_ uint64, kind, value int32, data []byte) {
	r.mu.Lock()
	defer r.mu.Unlock()
	switch kind {
	case eventConnectionState:
		r.connections = append(r.connections, value)
	case eventGatheringState:
		r.gatherings = append(r.gatherings, value)
	case eventRTPPacket:
		r.packets = append(r.packets, append([]byte(nil), data...))
	case eventTrackEnded:
		r.ended++
	case eventEngineFault:
		r.faults = append(r.faults, string(data))
	}
	r.changed.Broadcast()
}

// Waits until `done` holds (checked under the lock); false when the limit passes first.
func (r *recorder) waitFor(done func() bool) bool {
	deadline := time.Now().Add(waitLimit)
	timer := time.AfterFunc(waitLimit, func() { r.mu.Lock(); r.changed.Broadcast(); r.mu.Unlock() })
	defer timer.Stop()
	r.mu.Lock()
	defer r.mu.Unlock()
	for !done() {
		if time.Now().After(deadline) {
			return false
		}
		r.changed.Wait()
	}
	return true
}

func contains(values []int32, want int32) bool {
	for _, v := range values {
		if v == want {
			return true
		}
	}
	return false
}

// Turns the n-th packet a peer sends into one with a payload type that was never negotiated.
type foreignPayloadType struct{ n int }

func (f foreignPayloadType) NewInterceptor(string) (interceptor.Interceptor, error) {
	return &foreignPayloadTypeInterceptor{n: f.n}, nil
}

type foreignPayloadTypeInterceptor struct {
	interceptor.NoOp
	n, sent int
}

func (f *foreignPayloadTypeInterceptor) BindLocalStream(_ *interceptor.StreamInfo, writer interceptor.RTPWriter) interceptor.RTPWriter {
	return interceptor.RTPWriterFunc(func(header *rtp.Header, payload []byte, attributes interceptor.Attributes) (int, error) {
		f.sent++
		if f.sent == f.n {
			changed := header.Clone()
			changed.PayloadType = 96
			return writer.Write(&changed, payload, attributes)
		}
		return writer.Write(header, payload, attributes)
	})
}

func openTestPeer(t *testing.T, id uint64, r *recorder, extra ...interceptor.Factory) *Peer {
	t.Helper()
	p, err := Open(id, Config{HostIPs: "127.0.0.1", IncludeLoopback: true, PayloadType: testPayloadType,
		ClockRate: 48000, Channels: 2, extraInterceptors: extra}, r.event)
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(p.Release)
	if err := p.AddTrack("test-stream", "test-track", testSSRC); err != nil {
		t.Fatal(err)
	}
	return p
}

// Makes and applies the local description, waits for gathering and returns it with candidates.
func describe(t *testing.T, p *Peer, r *recorder, offer bool, kind int32) string {
	t.Helper()
	text, err := p.CreateDescription(offer)
	if err != nil {
		t.Fatal(err)
	}
	if _, err := p.SetDescription(true, kind, text); err != nil {
		t.Fatal(err)
	}
	if !r.waitFor(func() bool { return contains(r.gatherings, gatheringComplete) }) {
		t.Fatal("gathering did not complete")
	}
	gotKind, described, ok, err := p.LocalDescription()
	if !ok || err != nil || gotKind != kind {
		t.Fatalf("local description: %d, %v, %v", gotKind, ok, err)
	}
	return described
}

// Two engine peers on loopback: the fixed SSRC goes into the description and onto the wire; the
// offering side, the DTLS server, holds its packets until the answering side's first one arrives;
// and a packet with a payload type that was not negotiated, among the others, is skipped without
// ending the track.
func TestLoopbackCallSkipsAForeignPacket(t *testing.T) {
	const good = 100
	ra, rb := newRecorder(), newRecorder()
	a := openTestPeer(t, 1, ra, foreignPayloadType{n: good/2 + 1})
	b := openTestPeer(t, 2, rb)

	offer := describe(t, a, ra, true, sdpOffer)
	if !strings.Contains(offer, "a=ssrc:324478056 ") {
		t.Errorf("the offer does not announce the fixed SSRC:\n%s", offer)
	}
	if sends, err := b.SetDescription(false, sdpOffer, offer); err != nil || !sends {
		t.Fatalf("applying the offer: %v, sends audio %v", err, sends)
	}
	answer := describe(t, b, rb, false, sdpAnswer)
	if _, err := a.SetDescription(false, sdpAnswer, answer); err != nil {
		t.Fatal(err)
	}
	for _, r := range []*recorder{ra, rb} {
		if !r.waitFor(func() bool { return contains(r.connections, connectionConnected) }) {
			t.Fatal("the peers did not connect")
		}
	}

	for i := 0; i <= good; i++ { // one more than `good`: one of them is made foreign
		packet := rtp.Packet{Header: rtp.Header{Version: 2, PayloadType: testPayloadType, SequenceNumber: uint16(i),
			Timestamp: uint32(960 * i), SSRC: testSSRC}, Payload: []byte{0xfc, byte(i)}}
		raw, err := packet.Marshal()
		if err != nil {
			t.Fatal(err)
		}
		if err := a.WriteRTP(raw); err != nil {
			t.Fatal(err)
		}
		time.Sleep(2 * time.Millisecond) // paced like audio, so that nothing is lost to a full buffer
	}
	rb.mu.Lock()
	heldBack := len(rb.packets) == 0
	rb.mu.Unlock()
	if !heldBack {
		t.Error("the DTLS server sent before the client was heard from")
	}
	first := rtp.Packet{Header: rtp.Header{Version: 2, PayloadType: testPayloadType, SSRC: testSSRC}, Payload: []byte{0xfc}}
	raw, _ := first.Marshal()
	if err := b.WriteRTP(raw); err != nil {
		t.Fatal(err)
	}
	if !rb.waitFor(func() bool { return len(rb.packets) >= good || rb.ended > 0 }) {
		t.Fatalf("received %d packets", len(rb.packets))
	}
	rb.mu.Lock()
	defer rb.mu.Unlock()
	if len(rb.packets) != good || rb.ended != 0 || len(rb.faults) != 0 {
		t.Fatalf("received %d packets, track ended %d times, faults %v", len(rb.packets), rb.ended, rb.faults)
	}
	for _, raw := range rb.packets {
		var packet rtp.Packet
		if err := packet.Unmarshal(raw); err != nil || packet.SSRC != testSSRC || packet.PayloadType != testPayloadType {
			t.Fatalf("received %v (%v)", packet.Header, err)
		}
	}
}
