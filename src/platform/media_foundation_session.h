#pragma once
// COM on the calling thread and Media Foundation started, for as long as the session lives:
// every Media Foundation object must be released before it ends.

#include <memory>

#include "core/error.h"

namespace tavrin::platform {

class MediaFoundationSession {
public:
    static Result<std::unique_ptr<MediaFoundationSession>> start();
    MediaFoundationSession(const MediaFoundationSession&) = delete;
    MediaFoundationSession& operator=(const MediaFoundationSession&) = delete;
    // MFShutdown, then CoUninitialize, each only when its start succeeded.
    ~MediaFoundationSession();

private:
    MediaFoundationSession() = default;
    bool com_initialised_ = false;
    bool media_foundation_started_ = false;
};

}  // namespace tavrin::platform
