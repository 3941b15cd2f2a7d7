#pragma once
// The program's own track: complete RTP packets pushed into the pipeline through an appsrc.

#include <cstdint>
#include <functional>
#include <optional>

#include <gst/gst.h>

#include "call/webrtc/gst_handles.h"
#include "call/webrtc/peer_connection.h"

namespace tavrin::webrtc {

class GstLocalTrack final : public LocalTrack {
public:
    // `sent_ssrc` replaces the announced SSRC in every packet on its way into the stack; the
    // stack's outgoing side puts the announced one back. `pipeline_error` reports a failure the
    // pipeline has already had.
    GstLocalTrack(gst::ObjectPtr<GstElement> appsrc, std::uint32_t announced_ssrc, std::uint32_t sent_ssrc,
                  std::function<std::optional<Error>()> pipeline_error);

    Result<void> write_rtp(const std::vector<std::uint8_t>& packet) override;

private:
    gst::ObjectPtr<GstElement> appsrc_;
    std::uint32_t announced_ssrc_;
    std::uint32_t sent_ssrc_;
    std::function<std::optional<Error>()> pipeline_error_;
};

}  // namespace tavrin::webrtc
