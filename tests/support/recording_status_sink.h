#pragma once
// A status sink that keeps what the code under test prints, in place for the sink's lifetime.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/status_line.h"

namespace tavrin::testing {

class RecordingStatusSink final : public StatusSink {
public:
    void write(std::string_view text) override {
        std::lock_guard lock(mutex_);
        text_.append(text);
    }
    // Everything written so far; the record starts empty again.
    std::string take() {
        std::lock_guard lock(mutex_);
        return std::exchange(text_, {});
    }

private:
    std::mutex mutex_;
    std::string text_;
    ScopedStatusSink in_place_{*this};
};

}  // namespace tavrin::testing
