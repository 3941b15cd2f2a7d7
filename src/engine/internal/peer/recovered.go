package peer

import (
	"runtime/debug"

	"github.com/pion/logging"
)

// logRecovered leaves the trace of a panic the engine recovered from where no event can carry
// it: reading a track, whose end is already reported as the track ending, and releasing a peer,
// after which no event may name it. The trace goes to standard error through the peer's logger,
// that is under the program's engine log setting (TAVRIN_ENGINE_LOG): the panic's value at level
// error, so any log level shows it, and its stack at level debug.
//
// An engine fault event was the other way. It was not taken because a fault means the connection
// is lost, and the C++ side ends the call on it: a panic in a track's reader ends only that track,
// and the call goes on as it did before. Raising a fault there would change what the call does;
// a line in the engine's log changes nothing unless that log is asked for, and is where whoever
// looks into the engine already looks.
func logRecovered(log logging.LeveledLogger, what string, value any) {
	log.Errorf("%s: recovered from a panic: %v", what, value)
	log.Debugf("%s: the panic's stack:\n%s", what, debug.Stack())
}
