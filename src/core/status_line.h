#pragma once
// Standard output of the program: KEY=VALUE status lines and the few other texts it prints.
// Every write takes the output lock, writes the whole text and flushes at once, so lines from
// different threads never mix within a line. Standard output that cannot be written (closed, or
// its reader gone) ends the run at once: the error line on standard error, if that can still be
// written, and exit status 1.
//
// Status output goes to one process-wide sink: standard output, unless a test has put its own in
// place with ScopedStatusSink. Lines come from deep inside every role and from the call's worker
// threads, so the sink is not passed down as an argument.

#include <string_view>

namespace tavrin {

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // Takes one whole text; texts from different threads must not mix.
    virtual void write(std::string_view text) = 0;
};

// Puts `sink` in place of the current one for its lifetime, then puts the previous one back.
// Meant for tests: nothing may write while it is being put in place or taken away.
class ScopedStatusSink {
public:
    explicit ScopedStatusSink(StatusSink& sink);
    ~ScopedStatusSink();
    ScopedStatusSink(const ScopedStatusSink&) = delete;
    ScopedStatusSink& operator=(const ScopedStatusSink&) = delete;

private:
    StatusSink* previous_;
};

// Writes "KEY=VALUE\n". Control characters in the value are written escaped, so one value can
// never forge further lines; plain values are written unchanged.
void status_line(std::string_view key, std::string_view value);
void status_line(std::string_view key, unsigned long long value);

// Writes text exactly as given (instructions, empty lines, headers, prompts without line end).
void write_stdout(std::string_view text);

// Writes text exactly as given to standard error (usage text, the error line).
void write_stderr(std::string_view text);

}  // namespace tavrin
