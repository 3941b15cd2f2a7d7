// The peer connection on GStreamer's webrtcbin: libnice does ICE, webrtcbin DTLS-SRTP and RTP/RTCP.
// The pipeline is   appsrc -> webrtcbin -> (per incoming stream) appsink.
//
// Both peers send with the same fixed SSRC. Inside one RTP session the peer's stream would then
// collide with our own sender, so our packets travel through webrtcbin with a private SSRC and get
// the announced one back on the way out of the RTP session.

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <atomic>
#include <mutex>
#include <random>

#include "call/webrtc/buffered_remote_track.h"
#include "call/webrtc/gst_handles.h"
#include "call/webrtc/gst_local_track.h"
#include "call/webrtc/gst_runtime.h"
#include "call/webrtc/ice_addresses.h"
#include "call/webrtc/peer_connection.h"
#include "call/webrtc/sdp_track_announcement.h"

namespace tavrin::webrtc {
namespace {

using namespace std::chrono_literals;

// Applies to each STUN server tried, not to the list as a whole.
constexpr auto stun_lookup_limit = 2500ms;
// Zero keeps the jitterbuffer from holding packets back. The type is guint because g_object_set
// reads the value as a vararg of the property's own type.
constexpr guint jitterbuffer_latency_ms = 0;

// What the stack's threads touch. Kept alive by every signal connection until it is released.
struct Shared {
    // Never null: build_peer_connection refuses a null handler, and the callbacks call it
    // unchecked.
    std::shared_ptr<Handler> handler;
    // Made up front, so that on_track can hand it out before the first packet has arrived.
    std::shared_ptr<BufferedRemoteTrack> remote_track = std::make_shared<BufferedRemoteTrack>();
    GstElement* pipeline = nullptr;  // owned by the peer connection, which outlives every callback
    std::uint32_t announced_ssrc = 0;
    // Zero until add_track sets it; a non-zero value also marks that the one local track is taken.
    std::uint32_t sent_ssrc = 0;
    std::atomic<bool> quiet{false};  // set when closing: no more reports
    // Keeps on_track to one call, even if later remote descriptions announce the audio again.
    std::atomic<bool> track_reported{false};

    // Errors are recorded on the stack's threads and read on the caller's, so both sides lock.
    std::mutex error_mutex;
    std::optional<Error> first_error;

    // The first error wins and later ones are dropped, but the remote track is ended on every
    // call.
    void record_error(Error error) {
        {
            std::lock_guard lock(error_mutex);
            if (!first_error) first_error = std::move(error);
        }
        // Outside the lock, so that whatever end() sets going can call error() without locking the
        // mutex twice.
        remote_track->end();
    }
    std::optional<Error> error() {
        std::lock_guard lock(error_mutex);
        return first_error;
    }
};

using SharedRef = std::shared_ptr<Shared>;

// Every registration owns its own heap-allocated shared_ptr as user data. The returned reference
// is valid only as long as that registration exists.
SharedRef& shared_of(gpointer data) { return *static_cast<SharedRef*>(data); }
// Two forms of the same release: signal closures pass an extra GClosure argument, the other GLib
// and GStreamer destroy hooks do not.
void release_shared(gpointer data, GClosure*) { delete static_cast<SharedRef*>(data); }
void release_shared_plain(gpointer data) { delete static_cast<SharedRef*>(data); }

// G_CALLBACK casts the function type away, so the compiler cannot check the callback's parameters
// against the signal; they have to be matched by hand.
template <class Callback>
void connect(gpointer instance, const char* signal, Callback callback, const SharedRef& shared) {
    g_signal_connect_data(instance, signal, G_CALLBACK(callback), new SharedRef(shared), release_shared,
                          GConnectFlags{});
}

// Draws until the value is neither `avoid` nor 0: with avoid = 5, the draws 0, 5, 9 give 9. Zero
// is excluded because add_track reads it as "no track yet".
std::uint32_t random_private_ssrc(std::uint32_t avoid) {
    std::random_device device;
    std::uint32_t ssrc;
    do ssrc = device();
    while (ssrc == avoid || ssrc == 0);
    return ssrc;
}

// A null error leaves out the detail: "create-offer failed" becomes "WebRTC: create-offer failed",
// and with an error its message follows after a colon.
Error stack_error(const std::string& what, const GError* error) {
    return Error::component("WebRTC: " + what + (error ? std::string(": ") + error->message : std::string()));
}

// There is no default case, so a compiler can warn about an unhandled enumerator; a value outside
// the list falls through to Unspecified.
PeerConnectionState to_state(GstWebRTCPeerConnectionState state) {
    switch (state) {
        case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return PeerConnectionState::New;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return PeerConnectionState::Connecting;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return PeerConnectionState::Connected;
        case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return PeerConnectionState::Disconnected;
        case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return PeerConnectionState::Failed;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return PeerConnectionState::Closed;
    }
    return PeerConnectionState::Unspecified;
}

IceGatheringState to_state(GstWebRTCICEGatheringState state) {
    switch (state) {
        case GST_WEBRTC_ICE_GATHERING_STATE_NEW: return IceGatheringState::New;
        case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING: return IceGatheringState::Gathering;
        case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE: return IceGatheringState::Complete;
    }
    return IceGatheringState::Unspecified;
}

// Unspecified has no GStreamer counterpart and gives std::nullopt, which set_description turns
// into an error.
std::optional<GstWebRTCSDPType> to_gst(SdpType type) {
    switch (type) {
        case SdpType::Offer: return GST_WEBRTC_SDP_TYPE_OFFER;
        case SdpType::Pranswer: return GST_WEBRTC_SDP_TYPE_PRANSWER;
        case SdpType::Answer: return GST_WEBRTC_SDP_TYPE_ANSWER;
        case SdpType::Rollback: return GST_WEBRTC_SDP_TYPE_ROLLBACK;
        case SdpType::Unspecified: break;
    }
    return std::nullopt;
}

SdpType from_gst(GstWebRTCSDPType type) {
    switch (type) {
        case GST_WEBRTC_SDP_TYPE_OFFER: return SdpType::Offer;
        case GST_WEBRTC_SDP_TYPE_PRANSWER: return SdpType::Pranswer;
        case GST_WEBRTC_SDP_TYPE_ANSWER: return SdpType::Answer;
        case GST_WEBRTC_SDP_TYPE_ROLLBACK: return SdpType::Rollback;
    }
    return SdpType::Unspecified;
}

// GStreamer allocates the text. The temporary CharPtr frees it at the end of the return
// expression, after the std::string has copied it.
std::string sdp_text(const GstSDPMessage* sdp) { return gst::CharPtr(gst_sdp_message_as_text(sdp)).get(); }

// ---- callbacks, on the stack's threads ----

void on_connection_state(GstElement* webrtcbin, GParamSpec*, gpointer data) {
    auto& shared = shared_of(data);
    GstWebRTCPeerConnectionState state{};
    // The notify signal carries no value, so the property is read back; it may already be newer
    // than the change that raised the signal.
    g_object_get(webrtcbin, "connection-state", &state, nullptr);
    // Once closing has begun, close() reports Closed itself, so state changes caused by the
    // teardown stay unreported.
    if (!shared->quiet) shared->handler->on_peer_connection_state_change(to_state(state));
}

void on_gathering_state(GstElement* webrtcbin, GParamSpec*, gpointer data) {
    auto& shared = shared_of(data);
    GstWebRTCICEGatheringState state{};
    g_object_get(webrtcbin, "ice-gathering-state", &state, nullptr);
    if (!shared->quiet) shared->handler->on_ice_gathering_state_change(to_state(state));
}

// Runs on a streaming thread for each packet that reaches the appsink, and must pull the sample
// itself to take it off the sink's queue.
GstFlowReturn on_received_sample(GstAppSink* sink, gpointer data) {
    gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
    GstMapInfo map;
    // Returning OK skips just this sample; an error code would stop the whole incoming stream.
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_OK;
    // The bytes are copied because the mapping ends before the event is delivered.
    TrackEvent event{std::vector<std::uint8_t>(map.data, map.data + map.size)};
    gst_buffer_unmap(buffer, &map);
    shared_of(data)->remote_track->deliver(std::move(event));
    return GST_FLOW_OK;
}

// record_error and shut_down end the track too, so end() can be called more than once.
void on_received_end(GstAppSink*, gpointer data) { shared_of(data)->remote_track->end(); }

// An incoming stream has passed the jitterbuffer: hand its packets to the remote track.
void on_webrtcbin_pad(GstElement*, GstPad* pad, gpointer data) {
    auto& shared = shared_of(data);
    // pad-added also fires for the sink pad that add_track requests; received media comes only
    // from source pads.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || shared->quiet) return;
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink) return shared->record_error(Error::component("WebRTC: the appsink element is missing"));
    // "sync" off passes packets on at once instead of waiting for the clock. "async" off keeps a
    // sink added to a running pipeline from holding it up for preroll. Zero "max-buffers" means no
    // queue limit.
    g_object_set(sink, "sync", FALSE, "async", FALSE, "max-buffers", 0u, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = on_received_sample;
    callbacks.eos = on_received_end;
    // The callback struct is copied, so the local may go out of scope; the sink releases the
    // SharedRef when the callbacks are dropped.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SharedRef(shared), release_shared_plain);
    // The bin takes over the sink's floating reference, so the raw pointer needs no release here.
    gst_bin_add(GST_BIN(shared->pipeline), sink);
    gst::ObjectPtr<GstPad> sink_pad(gst_element_get_static_pad(sink, "sink"));
    if (gst_pad_link(pad, sink_pad.get()) != GST_PAD_LINK_OK)
        return shared->record_error(Error::component("WebRTC: the incoming stream could not be linked"));
    // An element added to a playing pipeline stays in the NULL state until told otherwise, and
    // would refuse the packets of the pad just linked.
    gst_element_sync_state_with_parent(sink);
}

// Puts the announced SSRC back into our packets as they leave the RTP session.
gboolean restore_ssrc(GstBuffer** buffer, guint, gpointer data) {
    // Takes a bare Shared pointer, not the SharedRef that shared_of expects. Every path returns
    // TRUE, because FALSE would stop gst_buffer_list_foreach before the rest of the list is
    // handled.
    auto* shared = static_cast<Shared*>(data);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    // The first mapping is read-only, so that packets with another SSRC are passed on without
    // being copied.
    if (!gst_rtp_buffer_map(*buffer, GST_MAP_READ, &rtp)) return TRUE;
    bool ours = gst_rtp_buffer_get_ssrc(&rtp) == shared->sent_ssrc;
    gst_rtp_buffer_unmap(&rtp);
    // With announced 1000 and sent 7777, a packet bearing 7777 goes on to be rewritten to 1000,
    // while one bearing any other SSRC leaves here.
    if (!ours) return TRUE;
    *buffer = gst_buffer_make_writable(*buffer);
    // The step above may have swapped the buffer for a copy and dropped the old reference, so the
    // caller has to take the pointer back from *buffer.
    if (gst_rtp_buffer_map(*buffer, GST_MAP_READWRITE, &rtp)) {
        gst_rtp_buffer_set_ssrc(&rtp, shared->announced_ssrc);
        gst_rtp_buffer_unmap(&rtp);
    }
    return TRUE;
}

// A pad can push packets singly or in lists, and both forms must be rewritten or some would leave
// with the private SSRC.
GstPadProbeReturn on_outgoing_rtp(GstPad*, GstPadProbeInfo* info, gpointer data) {
    Shared* shared = shared_of(data).get();
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        auto* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        restore_ssrc(&buffer, 0, shared);
        // The probe info has to receive the possibly replaced buffer; the old pointer may no
        // longer be valid.
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        // Only a writable list lets the foreach callback replace its buffers.
        auto* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
        gst_buffer_list_foreach(list, restore_ssrc, shared);
        GST_PAD_PROBE_INFO_DATA(info) = list;
    }
    return GST_PAD_PROBE_OK;
}

void on_rtpbin_pad(GstElement*, GstPad* pad, gpointer data) {
    auto& shared = shared_of(data);
    gst::CharPtr name(gst_pad_get_name(pad));
    // The RTP bin also adds pads for incoming RTP and for RTCP; this prefix selects those where
    // our packets leave the session.
    if (!std::string_view(name.get()).starts_with("send_rtp_src_")) return;
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      on_outgoing_rtp, new SharedRef(shared), release_shared_plain);
}

// As a sync handler this runs on whichever thread posts the message, without any main loop.
GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer data) {
    auto& shared = shared_of(data);
    // Errors raised while closing are ignored, so a normal shutdown is not recorded as a failure.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && !shared->quiet) {
        GError* raw = nullptr;
        gst_message_parse_error(message, &raw, nullptr);
        gst::ErrorPtr error(raw);
        shared->record_error(stack_error("media pipeline failed", error.get()));
    }
    gst_message_unref(message);  // nothing reads the bus queue: every message is dropped here
    // With this reply the bus leaves the message's reference to the handler, so the unref above is
    // required.
    return GST_BUS_DROP;
}

// ---- the peer connection ----

class GstPeerConnection final : public PeerConnection {
public:
    explicit GstPeerConnection(std::shared_ptr<Handler> handler) : shared_(std::make_shared<Shared>()) {
        shared_->handler = std::move(handler);
    }

    // Stops the pipeline like close(), but without reporting Closed to the handler.
    ~GstPeerConnection() override { shut_down(); }

    // Has to succeed before any other operation is used, since those work on webrtcbin_ without
    // checking it. On failure build_peer_connection destroys the object, and the destructor does
    // the cleanup.
    Result<void> start(const Configuration& configuration) {
        // A new pipeline has a floating reference; sinking it makes pipeline_ the real owner.
        pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
        webrtcbin_ = gst_element_factory_make("webrtcbin", nullptr);
        if (!pipeline_ || !webrtcbin_) return fail(Error::component("WebRTC: the webrtcbin element is missing"));
        codec_ = configuration.codec;
        shared_->pipeline = pipeline_.get();
        gst_bin_add(GST_BIN(pipeline_.get()), webrtcbin_);

        gst::ObjectPtr<GstBus> bus(gst_element_get_bus(pipeline_.get()));
        // Installed before the state change, so that an error posted during start-up is recorded
        // and first_error_or can return it.
        gst_bus_set_sync_handler(bus.get(), on_bus_message, new SharedRef(shared_), release_shared_plain);

        g_object_set(webrtcbin_, "latency", jitterbuffer_latency_ms, nullptr);
        // The ICE settings must be in place before a local description starts the gathering.
        configure_ice(configuration);

        connect(webrtcbin_, "notify::connection-state", on_connection_state, shared_);
        connect(webrtcbin_, "notify::ice-gathering-state", on_gathering_state, shared_);
        connect(webrtcbin_, "pad-added", on_webrtcbin_pad, shared_);
        // The RTP bin is a child inside webrtcbin. Its pads are watched because the SSRC has to be
        // restored after the RTP session, not before it.
        gst::ObjectPtr<GstElement> rtpbin(gst_bin_get_by_name(GST_BIN(webrtcbin_), "rtpbin"));
        if (!rtpbin) return fail(Error::component("WebRTC: webrtcbin has no RTP bin"));
        connect(rtpbin.get(), "pad-added", on_rtpbin_pad, shared_);

        // Only an immediate failure shows here. A later one arrives on the bus and surfaces
        // through shared_->error() in the next operation.
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return fail(first_error_or("the media pipeline could not start"));
        return {};
    }

    Result<std::shared_ptr<LocalTrack>> add_track(const TrackDescription& track) override {
        if (auto error = shared_->error()) return fail(*error);
        // sent_ssrc is never reset, so an attempt that fails further down also uses up the one
        // track.
        if (shared_->sent_ssrc != 0) return fail(Error::component("WebRTC: the call carries only one local track"));
        // Both SSRCs are written before the track is linked, because the outgoing probe reads them
        // on a streaming thread without a lock.
        shared_->announced_ssrc = track.ssrc;
        shared_->sent_ssrc = random_private_ssrc(track.ssrc);
        track_ = track;

        // The caps carry the private SSRC, the one the RTP session will see in the packets. The
        // int casts matter: these are varargs, read back by the GType named before each. The
        // channel count goes in as text.
        gst::CapsPtr caps(gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name",
                                              G_TYPE_STRING, "OPUS", "payload", G_TYPE_INT, int(codec_.payload_type),
                                              "clock-rate", G_TYPE_INT, int(codec_.clock_rate), "encoding-params",
                                              G_TYPE_STRING, std::to_string(codec_.channels).c_str(), "ssrc",
                                              G_TYPE_UINT, shared_->sent_ssrc, nullptr));
        GstElement* appsrc = gst_element_factory_make("appsrc", nullptr);
        if (!appsrc) return fail(Error::component("WebRTC: the appsrc element is missing"));
        // write_rtp sets no timestamps, so the appsrc stamps each buffer on arrival as a live
        // source in time format.
        g_object_set(appsrc, "caps", caps.get(), "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME,
                     nullptr);
        gst_bin_add(GST_BIN(pipeline_.get()), appsrc);

        // Requesting the pad creates the transceiver; it is configured afterwards (adding a
        // transceiver first would give two media sections).
        GstPad* sink_pad = gst_element_request_pad_simple(webrtcbin_, "sink_%u");
        if (!sink_pad) return fail(Error::component("WebRTC: webrtcbin gave no sink pad"));
        // Kept because a requested pad must be handed back explicitly, which shut_down does.
        sink_pad_.reset(sink_pad);
        g_object_set(sink_pad, "msid", track.stream_id.c_str(), nullptr);
        gst::ObjectPtr<GstPad> src_pad(gst_element_get_static_pad(appsrc, "src"));
        if (gst_pad_link(src_pad.get(), sink_pad) != GST_PAD_LINK_OK)
            return fail(Error::component("WebRTC: the local track could not be linked"));

        // The property returns a new reference, which the ObjectPtr below releases.
        GstWebRTCRTPTransceiver* raw_transceiver = nullptr;
        g_object_get(sink_pad, "transceiver", &raw_transceiver, nullptr);
        gst::ObjectPtr<GstWebRTCRTPTransceiver> transceiver(raw_transceiver);
        if (!transceiver) return fail(Error::component("WebRTC: the local track has no transceiver"));
        // SENDRECV lets one media section carry both our audio and the peer's; the same caps serve
        // as its codec preference.
        g_object_set(transceiver.get(), "codec-preferences", caps.get(), "direction",
                     GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
        if (!gst_element_sync_state_with_parent(appsrc))
            return fail(first_error_or("the local track could not start"));

        // The pipeline owns the first reference. The ObjectPtr given to the track releases one
        // too, so it needs its own.
        gst_object_ref(appsrc);
        // A weak pointer keeps the track from prolonging the life of Shared and its handler; once
        // they are gone, write_rtp fails with the message below.
        std::weak_ptr<Shared> weak = shared_;
        return std::make_shared<GstLocalTrack>(gst::ObjectPtr<GstElement>(appsrc), track.ssrc, shared_->sent_ssrc,
                                               [weak]() -> std::optional<Error> {
                                                   if (auto shared = weak.lock()) return shared->error();
                                                   return Error::component("WebRTC: the peer connection is gone");
                                               });
    }

    Result<SessionDescription> create_offer() override { return create("create-offer", "offer"); }
    Result<SessionDescription> create_answer() override { return create("create-answer", "answer"); }

    Result<void> set_local_description(const SessionDescription& description) override {
        return set_description("set-local-description", description);
    }

    Result<void> set_remote_description(const SessionDescription& description) override {
        // A rejected description returns here, so the handler never hears of a track the stack did
        // not accept.
        TRY_VOID(set_description("set-remote-description", description));
        report_remote_track();
        return {};
    }

    std::optional<SessionDescription> local_description() override {
        GstWebRTCSessionDescription* raw = nullptr;
        // Asks webrtcbin each time instead of keeping the text passed to set_local_description, so
        // the result is the stack's current description. Before one is set, it is std::nullopt.
        g_object_get(webrtcbin_, "local-description", &raw, nullptr);
        gst::DescriptionPtr description(raw);
        if (!description || !description->sdp) return std::nullopt;
        return SessionDescription{from_gst(description->type), sdp_text(description->sdp)};
    }

    Result<void> close() override {
        // A second call succeeds without reporting Closed again.
        if (closed_) return {};
        shut_down();
        // Called directly, because shut_down has set `quiet` and the signal callback would stay
        // silent.
        shared_->handler->on_peer_connection_state_change(PeerConnectionState::Closed);
        return {};
    }

private:
    void configure_ice(const Configuration& configuration) {
        GstWebRTCICE* raw_ice = nullptr;
        g_object_get(webrtcbin_, "ice-agent", &raw_ice, nullptr);
        gst::ObjectPtr<GstWebRTCICE> ice(raw_ice);
        // ICE setup is best effort: without an agent the defaults stay in force and start() goes
        // on.
        if (!ice) return;
        g_object_set(ice.get(), "ice-tcp", FALSE, "ice-udp", TRUE, nullptr);
        GObject* raw_agent = nullptr;
        // This is libnice's own agent beneath the GStreamer ICE object; UPnP can be turned off
        // only there.
        g_object_get(ice.get(), "agent", &raw_agent, nullptr);
        gst::GObjectPtr<GObject> agent(raw_agent);
        if (agent) g_object_set(agent.get(), "upnp", FALSE, nullptr);

        for (const auto& address : bind_addresses(configuration)) {
            // The signal returns a value and needs a place to put it; a refused address is not
            // treated as an error.
            gboolean added = FALSE;
            g_signal_emit_by_name(ice.get(), "add-local-ip-address", address.c_str(), &added);
        }
        for (const auto& server : configuration.ice_servers) {
            auto url = parse_stun_url(server.url);
            // URLs with another scheme are passed over, and the search continues with the next
            // server.
            if (!url) continue;
            // Without an address gathering goes on with host candidates only.
            if (auto ip = resolve_ipv4(url->host, stun_lookup_limit)) {
                std::string stun = "stun://" + *ip + ":" + url->port;
                g_object_set(webrtcbin_, "stun-server", stun.c_str(), nullptr);
                // The property holds one server, so the first that resolves is used and the rest
                // are not looked up.
                break;
            }
        }
    }

    // "0.0.0.0:0" means every IPv4 interface; a specific address limits ICE to it.
    static std::vector<std::string> bind_addresses(const Configuration& configuration) {
        std::vector<std::string> addresses;
        for (const auto& bind : configuration.udp_bind_addresses) {
            std::string host = bind.substr(0, bind.rfind(':'));
            if (host == "0.0.0.0") {
                for (auto& local : local_ipv4_addresses()) addresses.push_back(local);
            } else {
                addresses.push_back(host);
            }
        }
        return addresses;
    }

    // Emits the action signal and waits. `reply_field` must be the name under which webrtcbin
    // stores the description for that signal.
    Result<SessionDescription> create(const char* signal, const char* reply_field) {
        if (auto error = shared_->error()) return fail(*error);
        gst::PromisePtr promise(gst_promise_new());
        g_signal_emit_by_name(webrtcbin_, signal, nullptr, promise.get());
        // The reply belongs to the promise, so it may be used only while `promise` is alive.
        const GstStructure* reply = TRY(await_reply(promise.get(), signal));
        GstWebRTCSessionDescription* raw = nullptr;
        if (!reply || !gst_structure_get(reply, reply_field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr))
            return fail(stack_error(std::string(signal) + " gave no description", nullptr));
        gst::DescriptionPtr description(raw);
        // Runs before the text is made, so its changes are in the description the caller receives
        // and later sets.
        if (track_) announce_track(*description->sdp, *track_, shared_->sent_ssrc);
        return SessionDescription{from_gst(description->type), sdp_text(description->sdp)};
    }

    Result<void> set_description(const char* signal, const SessionDescription& description) {
        if (auto error = shared_->error()) return fail(*error);
        auto type = to_gst(description.type);
        if (!type) return fail(stack_error(std::string(signal) + ": a description of kind Unspecified", nullptr));
        // GStreamer's SDP parser skips what it does not understand, so a text that is not SDP at
        // all would pass as an empty session.
        GstSDPMessage* raw_sdp = nullptr;
        // The prefix is tested first, since every SDP text begins with its version line; on a
        // mismatch the parser is not run and raw_sdp stays null.
        bool parsed = description.sdp.starts_with("v=") &&
                      gst_sdp_message_new_from_text(description.sdp.c_str(), &raw_sdp) == GST_SDP_OK;
        gst::SdpMessagePtr sdp(raw_sdp);
        if (!parsed) return fail(stack_error(std::string(signal) + ": the SDP text cannot be parsed", nullptr));
        // The new description takes ownership of the parsed message, hence release().
        gst::DescriptionPtr gst_description(gst_webrtc_session_description_new(*type, sdp.release()));
        gst::PromisePtr promise(gst_promise_new());
        g_signal_emit_by_name(webrtcbin_, signal, gst_description.get(), promise.get());
        TRY_VOID(await_reply(promise.get(), signal));
        // A pipeline error can be recorded while the description is applied, even though the
        // promise was answered.
        if (auto error = shared_->error()) return fail(*error);
        return {};
    }

    // Blocks until webrtcbin answers from its own thread, so it must not be called on that thread.
    // An interrupted or expired promise is a failure.
    Result<const GstStructure*> await_reply(GstPromise* promise, const std::string& what) {
        if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
            return fail(first_error_or(what + " got no answer"));
        const GstStructure* reply = gst_promise_get_reply(promise);
        // A null reply without an error counts as success: setting a description has nothing to
        // return, while create() rejects it.
        if (reply && gst_structure_has_field(reply, "error")) {
            GError* raw = nullptr;
            gst_structure_get(reply, "error", G_TYPE_ERROR, &raw, nullptr);
            gst::ErrorPtr error(raw);
            return fail(stack_error(what + " failed", error.get()));
        }
        return reply;
    }

    // The peer's track counts as arrived once its description announcing it is applied: media
    // only flows after both sides have started sending, which they do only after seeing it.
    void report_remote_track() {
        GstWebRTCSessionDescription* raw = nullptr;
        g_object_get(webrtcbin_, "remote-description", &raw, nullptr);
        gst::DescriptionPtr remote(raw);
        // A description that announces no sent audio leaves the flag untouched, so a later one can
        // still report the track.
        if (!remote || !remote->sdp || !announces_sent_audio(*remote->sdp)) return;
        // exchange tests and sets in one step: the first call sees false and goes on, later ones
        // see true and return.
        if (shared_->track_reported.exchange(true)) return;
        shared_->handler->on_track(shared_->remote_track);
    }

    // Prefers the recorded pipeline error, which names the cause, over the general text.
    Error first_error_or(const std::string& what) {
        if (auto error = shared_->error()) return *error;
        return stack_error(what, nullptr);
    }

    // Silences every callback, then stops the pipeline (which joins its threads).
    void shut_down() {
        // Both close() and the destructor come here; the second arrival has nothing left to do.
        if (closed_ || !pipeline_) return;
        closed_ = true;
        // Set before the handlers are disconnected, because disconnecting does not stop a callback
        // that is already running.
        shared_->quiet = true;
        // Matching by function avoids storing handler ids. The pad-added handlers stay connected.
        g_signal_handlers_disconnect_matched(webrtcbin_, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                             reinterpret_cast<gpointer>(on_connection_state), nullptr);
        g_signal_handlers_disconnect_matched(webrtcbin_, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                             reinterpret_cast<gpointer>(on_gathering_state), nullptr);
        if (sink_pad_) {
            // Gives the pad back to webrtcbin but keeps our reference, which the reset then drops.
            gst_element_release_request_pad(webrtcbin_, sink_pad_.get());
            sink_pad_.reset();
        }
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        // Comes after the streaming threads have stopped, so no packet is delivered behind this
        // end.
        shared_->remote_track->end();
    }

    std::shared_ptr<Shared> shared_;
    gst::ObjectPtr<GstElement> pipeline_;
    GstElement* webrtcbin_ = nullptr;  // owned by the pipeline
    gst::ObjectPtr<GstPad> sink_pad_;
    // Copied in start() because add_track needs it for the caps.
    AudioCodec codec_;
    // Empty until add_track; from then on create() announces it in every offer and answer.
    std::optional<TrackDescription> track_;
    bool closed_ = false;
};

}  // namespace

Result<std::unique_ptr<PeerConnection>> build_peer_connection(const Configuration& configuration,
                                                              std::shared_ptr<Handler> handler) {
    // GStreamer must be initialised before start() creates the first element.
    TRY_VOID(gst::ensure_started());
    if (!handler) return fail(Error::component("WebRTC: a peer connection needs an event handler"));
    auto peer = std::make_unique<GstPeerConnection>(std::move(handler));
    TRY_VOID(peer->start(configuration));
    return std::unique_ptr<PeerConnection>(std::move(peer));
}

}  // namespace tavrin::webrtc
