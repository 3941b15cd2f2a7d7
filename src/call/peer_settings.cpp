/*
 * Builds the values handed to the WebRTC stack: codec and track come from the call's constants,
 * while the STUN host and engine log follow the run's settings.
 */
#include "call/peer_settings.h"

#include <string>

#include "call/call_constants.h"
#include "core/output_contract.h"

namespace tavrin {

webrtc::AudioCodec call_codec() { return {call_sample_rate, call_channels, call_payload_type}; }

webrtc::TrackDescription call_track() {
    return {std::string(contract::stream_id), std::string(contract::track_id), call_ssrc};
}

webrtc::Configuration call_configuration(const Settings& settings) {
    webrtc::Configuration configuration;
    // The port is a static member of Settings, so it is the same for each run.
    configuration.ice_servers.push_back({"stun:" + settings.stun_host + ":" + std::to_string(Settings::stun_port)});
    configuration.codec = call_codec();
    configuration.engine_log = settings.engine_log;
    return configuration;
}

}  // namespace tavrin
