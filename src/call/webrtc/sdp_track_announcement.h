#pragma once
// Edits of a session description that the stack cannot be told to make itself: the local media
// section must name the program's stream, track and fixed SSRC.

#include <cstdint>

#include <gst/sdp/sdp.h>

#include "call/webrtc/peer_connection.h"

namespace tavrin::webrtc {

// In every audio section: SSRC `sent_ssrc` (the one the stack really sends with) is announced as
// track.ssrc, every "ssrc ... msid:" value and the section's "msid" attribute name track.stream_id
// and track.track_id.
void announce_track(GstSDPMessage& sdp, const TrackDescription& track, std::uint32_t sent_ssrc);

// True when the description has an audio section in which its author sends.
bool announces_sent_audio(const GstSDPMessage& sdp);

}  // namespace tavrin::webrtc
