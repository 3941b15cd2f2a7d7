#pragma once
// Standard output of the program: KEY=VALUE status lines and the few other texts it prints.
// Every write takes the output lock, writes the whole text and flushes at once, so lines from
// different threads never mix within a line. Standard output that cannot be written (closed, or
// its reader gone) ends the run at once: the error line on standard error, if that can still be
// written, and exit status 1.

#include <string_view>

namespace tavrin {

// Writes "KEY=VALUE\n". Control characters in the value are written escaped, so one value can
// never forge further lines; plain values are written unchanged.
void status_line(std::string_view key, std::string_view value);
void status_line(std::string_view key, unsigned long long value);

// Writes text exactly as given (instructions, empty lines, headers, prompts without line end).
void write_stdout(std::string_view text);

// Writes text exactly as given to standard error (usage text, the error line).
void write_stderr(std::string_view text);

}  // namespace tavrin
