/* The C side of the WebRTC engine: what the C++ adapter and the Go engine agree on. */
#ifndef TAVRIN_ENGINE_H
#define TAVRIN_ENGINE_H

#include <stdint.h>

/* Kinds of engine events. */
enum {
    TAVRIN_EVENT_CONNECTION_STATE = 1, /* value: the engine's peer-connection state */
    TAVRIN_EVENT_GATHERING_STATE = 2,  /* value: the engine's ICE gatherer state */
    TAVRIN_EVENT_RTP_PACKET = 3,       /* data/size: one whole RTP packet */
    TAVRIN_EVENT_TRACK_ENDED = 4
};

/* Called on the engine's threads; `data` is valid only during the call. */
typedef void (*tavrin_event_sink)(uint64_t peer, int32_t kind, int32_t value, const uint8_t* data, int32_t size);

typedef struct {
    const char* stun_url;      /* "stun:IPv4:port", or empty for none */
    const char* host_ips;      /* comma-separated IPv4 addresses ICE may use; empty: every interface */
    int32_t include_loopback;  /* non-zero: loopback addresses may be host candidates */
    uint8_t payload_type;
    uint32_t clock_rate;
    uint16_t channels;
} tavrin_peer_config;

static inline void tavrin_deliver(tavrin_event_sink sink, uint64_t peer, int32_t kind, int32_t value,
                                  const uint8_t* data, int32_t size) {
    if (sink) sink(peer, kind, value, data, size);
}

#endif
