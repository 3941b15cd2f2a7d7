#include "core/status_line.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "core/error.h"
#include "core/output_contract.h"

namespace tavrin {
namespace {

std::mutex& stdout_lock() {
    static std::mutex m;
    return m;
}

std::atomic<void (*)()> lost_output_cleanup{nullptr};

// Called with the output lock held, so no other thread writes after the failure. Other threads
// may be in the middle of anything: the process ends without running destructors.
Error lost_output_error(int error) {
#ifdef _WIN32
    // The C runtime keeps the Windows error of the write that failed beside its own errno: the
    // number every other error on Windows carries.
    if (_doserrno != 0) return Error::os(std::error_code(static_cast<int>(_doserrno), std::system_category()));
#endif
    return Error::os(error == 0 ? EIO : error);
}

[[noreturn]] void end_run_on_lost_stdout(int error) {
    const std::string line = contract::error_line(lost_output_error(error).diagnostic());
    // Whether standard error took the line or not, the run ends here: nothing is left to report a
    // failed write to.
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
    (void)std::fflush(stderr);
    if (auto cleanup = lost_output_cleanup.load()) cleanup();
    std::_Exit(contract::exit_failed);
}

void write_locked(std::FILE* stream, std::string_view text) {
    std::lock_guard lock(stdout_lock());
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
#endif
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    const bool flushed = std::fflush(stream) == 0;
    if (stream == stdout && !(written && flushed)) end_run_on_lost_stdout(errno);
}

class StandardOutputSink final : public StatusSink {
public:
    void write(std::string_view text) override { write_locked(stdout, text); }
};

StandardOutputSink standard_output_sink;
std::atomic<StatusSink*> current_sink{&standard_output_sink};

}  // namespace

void set_lost_output_cleanup(void (*cleanup)()) { lost_output_cleanup.store(cleanup); }

ScopedStatusSink::ScopedStatusSink(StatusSink& sink) : previous_(current_sink.exchange(&sink)) {}

ScopedStatusSink::~ScopedStatusSink() { current_sink.store(previous_); }

void status_line(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 2);
    line.append(key).append("=").append(escape_controls(value)).append("\n");
    current_sink.load()->write(line);
}

void status_line(std::string_view key, unsigned long long value) { status_line(key, std::to_string(value)); }

void write_stdout(std::string_view text) { current_sink.load()->write(text); }

void write_stderr(std::string_view text) { write_locked(stderr, text); }

}  // namespace tavrin
