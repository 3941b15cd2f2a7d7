/*
 * Silences GLib and GStreamer output, then initialises GStreamer, once per process; the result is
 * stored, so a failed start is not retried.
 */
#include "call/webrtc/gst_runtime.h"

#include <cstdlib>
#include <mutex>

#include <gst/gst.h>

#include "call/webrtc/gst_handles.h"

namespace tavrin::webrtc::gst {
namespace {

// Claiming the message as handled keeps GLib from falling back to another writer.
GLogWriterOutput discard_log(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }
void discard_log_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
void discard_print(const gchar*) {}

Result<void> start() {
    // The debug variables would switch GStreamer's own logging back on.
    for (const char* name : {"GST_DEBUG", "GST_DEBUG_FILE", "GST_TRACERS", "GST_DEBUG_DUMP_DOT_DIR", "NICE_DEBUG",
                             "G_MESSAGES_DEBUG"})
        ::unsetenv(name);
    // The writer may be set only once per process; this function runs once.
    g_log_set_writer_func(discard_log, nullptr, nullptr);
    g_log_set_default_handler(discard_log_message, nullptr);
    g_set_print_handler(discard_print);
    g_set_printerr_handler(discard_print);

    GError* raw = nullptr;
    if (!gst_init_check(nullptr, nullptr, &raw)) {
        ErrorPtr error(raw);
        return fail(Error::component(std::string("GStreamer could not start: ") + (error ? error->message : "")));
    }
    // Initialisation installs the default log function, so it can be removed only afterwards.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_set_active(FALSE);
    return {};
}

}  // namespace

Result<void> ensure_started() {
    static std::once_flag once;
    static Result<void> result;
    // Threads arriving during the start wait here, so none reads `result` before it is written.
    std::call_once(once, [] { result = start(); });
    return result;
}

}  // namespace tavrin::webrtc::gst
