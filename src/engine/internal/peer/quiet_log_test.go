package peer

import (
	"testing"

	"github.com/pion/logging"
)

// The engine logs nothing unless a level is named; a named level logs that level and up, and
// pion's PION_LOG_<LEVEL> variables still raise single scopes; an unknown name is refused.
func TestLoggerFactory(t *testing.T) {
	t.Setenv("PION_LOG_TRACE", "ice")
	for _, c := range []struct {
		setting string
		quiet   bool
		level   logging.LogLevel
		refused bool
	}{
		{setting: "", quiet: true},
		{setting: "off", quiet: true},
		{setting: " OFF ", quiet: true},
		{setting: "error", level: logging.LogLevelError},
		{setting: "Warn", level: logging.LogLevelWarn},
		{setting: "debug", level: logging.LogLevelDebug},
		{setting: "trace", level: logging.LogLevelTrace},
		{setting: "verbose", refused: true},
		{setting: "1", refused: true},
	} {
		factory, err := loggerFactory(c.setting)
		switch {
		case c.refused:
			if err == nil {
				t.Errorf("%q: accepted", c.setting)
			}
		case err != nil:
			t.Errorf("%q: %v", c.setting, err)
		case c.quiet:
			if _, ok := factory.(quietLoggerFactory); !ok {
				t.Errorf("%q: %T, want the quiet logger", c.setting, factory)
			}
		default:
			logs, ok := factory.(*logging.DefaultLoggerFactory)
			if !ok {
				t.Fatalf("%q: %T, want pion's logger", c.setting, factory)
			}
			if logs.DefaultLogLevel != c.level || logs.ScopeLevels["ice"] != logging.LogLevelTrace {
				t.Errorf("%q: level %v, ice %v; want %v, trace", c.setting, logs.DefaultLogLevel, logs.ScopeLevels["ice"], c.level)
			}
		}
	}
}
