/*
 * Copies each packet into a GStreamer buffer, rewrites the announced SSRC to the private one and
 * pushes the buffer into the appsrc, unless the pipeline has already reported a failure.
 */
#include "call/webrtc/gst_local_track.h"

#include <gst/app/gstappsrc.h>
#include <gst/rtp/gstrtpbuffer.h>

namespace tavrin::webrtc {

GstLocalTrack::GstLocalTrack(gst::ObjectPtr<GstElement> appsrc, std::uint32_t announced_ssrc, std::uint32_t sent_ssrc,
                             std::function<std::optional<Error>()> pipeline_error)
    : appsrc_(std::move(appsrc)),
      announced_ssrc_(announced_ssrc),
      sent_ssrc_(sent_ssrc),
      pipeline_error_(std::move(pipeline_error)) {}

Result<void> GstLocalTrack::write_rtp(const std::vector<std::uint8_t>& packet) {
    if (auto error = pipeline_error_()) return fail(*error);
    gst::BufferPtr buffer(gst_buffer_new_memdup(packet.data(), packet.size()));
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buffer.get(), GST_MAP_READWRITE, &rtp))
        return fail(Error::component("not an RTP packet (" + std::to_string(packet.size()) + " bytes)"));
    // Packets with a different SSRC go in unchanged.
    if (gst_rtp_buffer_get_ssrc(&rtp) == announced_ssrc_) gst_rtp_buffer_set_ssrc(&rtp, sent_ssrc_);
    gst_rtp_buffer_unmap(&rtp);

    // The push takes the buffer's reference even when it returns an error, hence release(). The
    // unmap must come first, while the buffer is still ours.
    GstFlowReturn flow = gst_app_src_push_buffer(GST_APP_SRC(appsrc_.get()), buffer.release());
    if (flow != GST_FLOW_OK)
        return fail(Error::component(std::string("the media pipeline refused the packet: ") + gst_flow_get_name(flow)));
    return {};
}

}  // namespace tavrin::webrtc
