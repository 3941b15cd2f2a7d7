/*
 * Edits a parsed GStreamer SDP message in place and answers one question about such a message.
 * Announcing goes from message to audio section to attribute: each ssrc value is rewritten as
 * text, and the section's msid is replaced or added. The query changes nothing and reads only the
 * media type, port and direction attributes.
 */
#include "call/webrtc/sdp_track_announcement.h"

#include <charconv>
#include <string>
#include <string_view>

namespace tavrin::webrtc {
namespace {

bool is_audio(const GstSDPMedia* media) { return std::string_view(gst_sdp_media_get_media(media)) == "audio"; }

// "1234 cname:x" -> the rewritten value, or the value unchanged when it is not about our source.
std::string rewrite_ssrc_value(std::string_view value, const TrackDescription& track, std::uint32_t sent_ssrc) {
    auto blank = value.find(' ');
    std::string_view number = value.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
    std::uint32_t ssrc = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), ssrc);
    // The whole first word must be a 32-bit decimal number: "12x" or 4294967296 leaves the value
    // untouched.
    if (ec != std::errc() || end != number.data() + number.size()) return std::string(value);
    if (ssrc == sent_ssrc) ssrc = track.ssrc;
    // A value already carrying track.ssrc passes too, so its msid is still renewed and a second
    // run changes nothing. With sent_ssrc 7 and track.ssrc 42, "7 cname:x" becomes "42 cname:x",
    // while "9 cname:x" stays.
    if (ssrc != track.ssrc) return std::string(value);
    std::string out = std::to_string(ssrc);
    if (rest.starts_with("msid:"))
        out += " msid:" + track.stream_id + " " + track.track_id;
    else if (!rest.empty())
        out.append(" ").append(rest);
    return out;
}

void announce_in_media(GstSDPMedia* media, const TrackDescription& track, std::uint32_t sent_ssrc) {
    const std::string msid = track.stream_id + " " + track.track_id;
    bool has_msid = false;
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, i);
        std::string_view key = attribute->key;
        std::string value;
        if (key == "ssrc" && attribute->value) {
            value = rewrite_ssrc_value(attribute->value, track, sent_ssrc);
        } else if (key == "msid") {
            has_msid = true;
            value = msid;
        } else {
            continue;
        }
        GstSDPAttribute replacement;
        gst_sdp_attribute_set(&replacement, attribute->key, value.c_str());
        // Replacing at the same index keeps the count and order, so the loop can go on.
        gst_sdp_media_replace_attribute(media, i, &replacement);  // takes over replacement's strings
    }
    if (!has_msid) gst_sdp_media_add_attribute(media, "msid", msid.c_str());
}

}  // namespace

void announce_track(GstSDPMessage& sdp, const TrackDescription& track, std::uint32_t sent_ssrc) {
    for (guint i = 0; i < gst_sdp_message_medias_len(&sdp); ++i) {
        // The getter returns a const pointer into the message itself, so edits through it land in
        // sdp without copying back.
        auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(&sdp, i));
        if (is_audio(media)) announce_in_media(media, track, sent_ssrc);
    }
}

bool announces_sent_audio(const GstSDPMessage& sdp) {
    for (guint i = 0; i < gst_sdp_message_medias_len(&sdp); ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(&sdp, i);
        // Port 0 marks a rejected or disabled section in SDP, whatever its direction says.
        if (!is_audio(media) || gst_sdp_media_get_port(media) == 0) continue;
        bool sends = true;  // sendrecv is the default direction
        for (guint k = 0; k < gst_sdp_media_attributes_len(media); ++k) {
            std::string_view key = gst_sdp_media_get_attribute(media, k)->key;
            if (key == "recvonly" || key == "inactive") sends = false;
        }
        if (sends) return true;
    }
    return false;
}

}  // namespace tavrin::webrtc
