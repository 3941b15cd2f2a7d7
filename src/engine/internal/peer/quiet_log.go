package peer

import (
	"fmt"
	"strings"

	"github.com/pion/logging"
)

// The program's output is its status lines: by default whatever pion would log is dropped.
type quietLoggerFactory struct{}

func (quietLoggerFactory) NewLogger(string) logging.LeveledLogger { return quietLogger{} }

type quietLogger struct{}

func (quietLogger) Trace(string)          {}
func (quietLogger) Tracef(string, ...any) {}
func (quietLogger) Debug(string)          {}
func (quietLogger) Debugf(string, ...any) {}
func (quietLogger) Info(string)           {}
func (quietLogger) Infof(string, ...any)  {}
func (quietLogger) Warn(string)           {}
func (quietLogger) Warnf(string, ...any)  {}
func (quietLogger) Error(string)          {}
func (quietLogger) Errorf(string, ...any) {}

var logLevels = map[string]logging.LogLevel{
	"error": logging.LogLevelError,
	"warn":  logging.LogLevelWarn,
	"info":  logging.LogLevelInfo,
	"debug": logging.LogLevelDebug,
	"trace": logging.LogLevelTrace,
}

// The logger pion gets for a log level named by the program's settings: empty or "off" drops
// everything; a level name logs that level and the ones above it to standard error, and pion's own
// PION_LOG_<LEVEL>=<scope,...> variables then raise single scopes (ice, dtls, pc, ...) further.
func loggerFactory(level string) (logging.LoggerFactory, error) {
	name := strings.ToLower(strings.TrimSpace(level))
	if name == "" || name == "off" {
		return quietLoggerFactory{}, nil
	}
	value, ok := logLevels[name]
	if !ok {
		return nil, fmt.Errorf("engine log level %q is not off, error, warn, info, debug or trace", level)
	}
	factory := logging.NewDefaultLoggerFactory() // standard error, with PION_LOG_* applied
	if factory.DefaultLogLevel < value {
		factory.DefaultLogLevel = value
	}
	return factory, nil
}
