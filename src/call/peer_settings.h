#pragma once
// What the call asks of the WebRTC stack: the one codec, the local track it announces, and the
// peer connection's configuration from the run's settings.

#include "call/webrtc/peer_connection.h"
#include "core/settings.h"

namespace tavrin {

// Opus at the call's rate and channel count, under the call's payload type.
webrtc::AudioCodec call_codec();
// The program's stream and track ids and the call's SSRC.
webrtc::TrackDescription call_track();
// The STUN server of the settings, the call's codec and the engine log setting; every IPv4
// interface.
webrtc::Configuration call_configuration(const Settings& settings);

}  // namespace tavrin
