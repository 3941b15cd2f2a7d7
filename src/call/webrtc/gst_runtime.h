#pragma once
// One-time start of GStreamer with every diagnostic channel of GLib, GStreamer and libnice turned
// off, so that nothing of theirs reaches standard output or standard error.

#include "core/error.h"

namespace tavrin::webrtc::gst {

// Safe to call from any thread, any number of times; the work happens once.
Result<void> ensure_started();

}  // namespace tavrin::webrtc::gst
