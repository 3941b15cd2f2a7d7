/* The C side of the WebRTC engine: what the C++ adapter and the Go engine agree on. Every number
 * that crosses the seam is one of the constants below; the Go side maps the WebRTC library's own
 * values onto them explicitly and never passes the library's numbering through. */
#ifndef TAVRIN_ENGINE_H
#define TAVRIN_ENGINE_H

#include <stdint.h>

/* Kinds of engine events. */
enum {
    TAVRIN_EVENT_CONNECTION_STATE = 1, /* value: a TAVRIN_CONNECTION_* state */
    TAVRIN_EVENT_GATHERING_STATE = 2,  /* value: a TAVRIN_GATHERING_* state */
    TAVRIN_EVENT_RTP_PACKET = 3,       /* data/size: one whole RTP packet */
    TAVRIN_EVENT_TRACK_ENDED = 4,
    TAVRIN_EVENT_ENGINE_FAULT = 5      /* data/size: what went wrong, UTF-8 text; the connection is lost */
};

/* Peer-connection states. */
enum {
    TAVRIN_CONNECTION_NEW = 1,
    TAVRIN_CONNECTION_CONNECTING = 2,
    TAVRIN_CONNECTION_CONNECTED = 3,
    TAVRIN_CONNECTION_DISCONNECTED = 4,
    TAVRIN_CONNECTION_FAILED = 5,
    TAVRIN_CONNECTION_CLOSED = 6
};

/* ICE gathering states. The gatherer's own closing is not reported: the connection's is. */
enum {
    TAVRIN_GATHERING_NEW = 1,
    TAVRIN_GATHERING_GATHERING = 2,
    TAVRIN_GATHERING_COMPLETE = 3
};

/* Kinds of session descriptions. */
enum {
    TAVRIN_SDP_OFFER = 1,
    TAVRIN_SDP_PRANSWER = 2,
    TAVRIN_SDP_ANSWER = 3,
    TAVRIN_SDP_ROLLBACK = 4
};

/* Called on the engine's threads; `data` is valid only during the call. Must not unwind. */
typedef void (*tavrin_event_sink)(uint64_t peer, int32_t kind, int32_t value, const uint8_t* data, int32_t size);

typedef struct {
    const char* stun_url;      /* "stun:host:port" (the engine resolves the host), or empty for none */
    const char* host_ips;      /* comma-separated IPv4 addresses ICE may use; empty: every interface */
    int32_t include_loopback;  /* non-zero: loopback addresses may be host candidates */
    uint8_t payload_type;
    uint32_t clock_rate;
    uint16_t channels;
    const char* log_level;     /* the engine's own log on standard error: NULL, "" or "off" for none,
                                  else "error", "warn", "info", "debug" or "trace" */
} tavrin_peer_config;

static inline void tavrin_deliver(tavrin_event_sink sink, uint64_t peer, int32_t kind, int32_t value,
                                  const uint8_t* data, int32_t size) {
    if (sink) sink(peer, kind, value, data, size);
}

#endif
