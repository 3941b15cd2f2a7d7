#pragma once
// COM on the calling thread and Media Foundation started, for as long as the session lives:
// every Media Foundation object must be released before it ends.

#include <memory>

#include "core/error.h"

namespace tavrin::platform {

struct MediaFoundationLibrary;

class MediaFoundationSession {
public:
    // Media Foundation's DLLs are loaded first (load_media_foundation) and their error is the start's.
    static Result<std::unique_ptr<MediaFoundationSession>> start();
    const MediaFoundationLibrary& library() const { return *library_; }
    MediaFoundationSession(const MediaFoundationSession&) = delete;
    MediaFoundationSession& operator=(const MediaFoundationSession&) = delete;
    // MFShutdown, then CoUninitialize, each only when its start succeeded.
    ~MediaFoundationSession();

private:
    explicit MediaFoundationSession(const MediaFoundationLibrary* library) : library_(library) {}
    const MediaFoundationLibrary* library_;
    bool com_initialised_ = false;
    bool media_foundation_started_ = false;
};

}  // namespace tavrin::platform
