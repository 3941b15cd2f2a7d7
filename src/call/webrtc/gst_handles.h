#pragma once
// Owning handles for the GLib and GStreamer objects this folder uses: each releases its object
// with the matching unref/free function when it goes out of scope.

#include <memory>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

namespace tavrin::webrtc::gst {

template <auto release>
struct Releaser {
    template <class T>
    void operator()(T* p) const {
        if (p) release(p);
    }
};

template <class T>
using ObjectPtr = std::unique_ptr<T, Releaser<gst_object_unref>>;  // any GstObject
template <class T>
using GObjectPtr = std::unique_ptr<T, Releaser<g_object_unref>>;  // plain GObject
using CapsPtr = std::unique_ptr<GstCaps, Releaser<gst_caps_unref>>;
using PromisePtr = std::unique_ptr<GstPromise, Releaser<gst_promise_unref>>;
using SdpMessagePtr = std::unique_ptr<GstSDPMessage, Releaser<gst_sdp_message_free>>;
using DescriptionPtr = std::unique_ptr<GstWebRTCSessionDescription, Releaser<gst_webrtc_session_description_free>>;
using ErrorPtr = std::unique_ptr<GError, Releaser<g_error_free>>;
using CharPtr = std::unique_ptr<gchar, Releaser<g_free>>;
using SamplePtr = std::unique_ptr<GstSample, Releaser<gst_sample_unref>>;
using BufferPtr = std::unique_ptr<GstBuffer, Releaser<gst_buffer_unref>>;

}  // namespace tavrin::webrtc::gst
