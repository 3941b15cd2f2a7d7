package peer

import (
	"errors"
	"fmt"
	"io"
	"net"
	"reflect"
	"testing"

	"github.com/pion/interceptor"
	"github.com/pion/webrtc/v4"
)

// A track that yields a fixed sequence of reads, then io.EOF (or panics, when asked to).
type scriptedTrack struct {
	reads    []any // []byte for a packet, error for a failed read, "panic"
	position int
}

func (s *scriptedTrack) Read(buffer []byte) (int, interceptor.Attributes, error) {
	if s.position == len(s.reads) {
		return 0, nil, io.EOF
	}
	read := s.reads[s.position]
	s.position++
	switch r := read.(type) {
	case []byte:
		if len(r) > len(buffer) {
			return 0, nil, io.ErrShortBuffer
		}
		return copy(buffer, r), nil, nil
	case error:
		return 0, nil, r
	}
	panic(read)
}

// Keeps what is logged at level error; drops the rest.
type errorLines struct {
	quietLogger
	lines []string
}

func (e *errorLines) Errorf(format string, args ...any) {
	e.lines = append(e.lines, fmt.Sprintf(format, args...))
}

func TestPumpSkipsUnreadablePacketsAndEndsOnlyWithTheTrack(t *testing.T) {
	good1, good2 := []byte{0x80, 111, 0, 1}, []byte{0x80, 111, 0, 2}
	oversized := make([]byte, 64)
	for _, c := range []struct {
		name  string
		reads []any
		want  [][]byte
		trace string // the line logged at level error, if any
	}{
		{"packets then the end", []any{good1, good2}, [][]byte{good1, good2}, ""},
		{"a payload type that was not negotiated", []any{good1, webrtc.ErrCodecNotFound, good2}, [][]byte{good1, good2}, ""},
		{"a packet larger than the buffer", []any{good1, oversized, good2}, [][]byte{good1, good2}, ""},
		{"a header that does not parse", []any{errors.New("header size insufficient"), good2}, [][]byte{good2}, ""},
		{"a wrapped end", []any{good1, fmt.Errorf("reading: %w", io.EOF), good2}, [][]byte{good1}, ""},
		{"a closed connection", []any{good1, net.ErrClosed, good2}, [][]byte{good1}, ""},
		{"a closed pipe", []any{io.ErrClosedPipe, good2}, nil, ""},
		{"a panic below the reader", []any{good1, "panic", good2}, [][]byte{good1}, "reading the peer's track: recovered from a panic: panic"},
	} {
		t.Run(c.name, func(t *testing.T) {
			var got [][]byte
			ends := 0
			log := &errorLines{}
			pumpTrack(&scriptedTrack{reads: c.reads}, 16, log,
				func(packet []byte) { got = append(got, append([]byte(nil), packet...)) },
				func() { ends++ })
			if !reflect.DeepEqual(got, c.want) {
				t.Errorf("packets %v, want %v", got, c.want)
			}
			if ends != 1 {
				t.Errorf("the end reported %d times", ends)
			}
			var want []string
			if c.trace != "" {
				want = []string{c.trace}
			}
			if !reflect.DeepEqual(log.lines, want) {
				t.Errorf("logged %q, want %q", log.lines, want)
			}
		})
	}
}
