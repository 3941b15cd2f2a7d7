#pragma once
// The engine's state changes as the program hears them, until it closes the connection itself.
// One ordering rule: once silence() has returned, no report is under way and none follows, so the
// lines the program prints after closing (the final block) are the last. A report may print; it
// must not call back into this object.

#include <mutex>

namespace tavrin::webrtc {

class StateReports {
public:
    // Runs report() unless silenced; on the engine's threads.
    template <class Report>
    void deliver(Report report) {
        std::lock_guard lock(mutex_);
        if (!silenced_) report();
    }

    // Waits for a report under way to finish; later ones are dropped.
    void silence() {
        std::lock_guard lock(mutex_);
        silenced_ = true;
    }

private:
    std::mutex mutex_;
    bool silenced_ = false;
};

}  // namespace tavrin::webrtc
