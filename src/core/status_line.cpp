#include "core/status_line.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/error.h"

namespace tavrin {
namespace {

std::mutex& stdout_lock() {
    static std::mutex m;
    return m;
}

void write_locked(std::FILE* stream, std::string_view text) {
    std::lock_guard lock(stdout_lock());
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void status_line(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 2);
    line.append(key).append("=").append(escape_controls(value)).append("\n");
    write_locked(stdout, line);
}

void status_line(std::string_view key, unsigned long long value) { status_line(key, std::to_string(value)); }

void write_stdout(std::string_view text) { write_locked(stdout, text); }

void write_stderr(std::string_view text) { write_locked(stderr, text); }

}  // namespace tavrin
