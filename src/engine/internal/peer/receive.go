package peer

import (
	"errors"
	"io"
	"net"

	"github.com/pion/interceptor"
	"github.com/pion/logging"
)

// One packet of the peer's track at a time, as pion's TrackRemote reads them.
type packetReader interface {
	Read(buffer []byte) (int, interceptor.Attributes, error)
}

// A read error ends the track only when the track itself has ended. Anything else concerns one
// packet (a payload type that was not negotiated, a packet larger than the buffer, a header that
// does not parse): that packet is skipped and reading goes on.
func readEndsTrack(err error) bool {
	return errors.Is(err, io.EOF) || errors.Is(err, io.ErrClosedPipe) || errors.Is(err, net.ErrClosed)
}

// Passes every readable packet on to `packet` until the track ends, then calls `ended` once. A
// panic below the reader also ends the track instead of the process, and is written to `log`.
func pumpTrack(reader packetReader, bufferSize int, log logging.LeveledLogger, packet func([]byte), ended func()) {
	defer ended()
	defer func() {
		if r := recover(); r != nil {
			logRecovered(log, "reading the peer's track", r)
		}
	}()
	buffer := make([]byte, bufferSize)
	for {
		n, _, err := reader.Read(buffer)
		if err != nil {
			if readEndsTrack(err) {
				return
			}
			continue
		}
		packet(buffer[:n])
	}
}
