/* tavrin_engine.h: the C interface of the engine archive (libtavrinengine.a), the Go code under
 * src/engine. It carries the call's WebRTC peer connections and, when built with the Go build tag
 * qrreader, a QR reader.
 *
 * This header is the contract: C and C++ include it and nothing else of the engine. The archive's
 * own generated header (libtavrinengine.h) declares the same functions with cgo's types and
 * without const; tests/engine/engine_header_test.py checks that both name the same functions with
 * the same return and parameter types (const and the parameters' names aside). What each function
 * does is written here only: the Go code that implements it points here.
 *
 * Conventions for every function below:
 *  - A function that can fail returns NULL on success, or the error's text (UTF-8, NUL-terminated),
 *    which the caller owns and releases with tavrin_engine_free.
 *  - Every other text the engine hands out (a session description) is also the caller's, released
 *    with tavrin_engine_free.
 *  - What a const pointer points to is only read, and only during the call; what an out pointer
 *    points to is written during the call only. Of the pointers it is given the engine keeps only
 *    the event sink.
 *  - The functions may be called from any thread (cgo attaches the calling thread to the Go
 *    runtime as needed), but not from the event sink: see below.
 *  - Every number that crosses this interface is one of the constants below: the engine maps the
 *    WebRTC library's own values onto them explicitly and never passes that library's numbering
 *    through. */
#ifndef TAVRIN_ENGINE_H
#define TAVRIN_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of engine events. */
enum {
    TAVRIN_EVENT_CONNECTION_STATE = 1, /* value: a TAVRIN_CONNECTION_* state */
    TAVRIN_EVENT_GATHERING_STATE = 2,  /* value: a TAVRIN_GATHERING_* state */
    TAVRIN_EVENT_RTP_PACKET = 3,       /* data/size: one whole RTP packet */
    TAVRIN_EVENT_TRACK_ENDED = 4,
    TAVRIN_EVENT_ENGINE_FAULT = 5 /* data/size: what went wrong, UTF-8 text; the connection is lost */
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
enum { TAVRIN_GATHERING_NEW = 1, TAVRIN_GATHERING_GATHERING = 2, TAVRIN_GATHERING_COMPLETE = 3 };

/* Kinds of session descriptions. */
enum { TAVRIN_SDP_OFFER = 1, TAVRIN_SDP_PRANSWER = 2, TAVRIN_SDP_ANSWER = 3, TAVRIN_SDP_ROLLBACK = 4 };

/* Receives every event of every peer connection: `peer` is the handle it concerns, `kind` a
 * TAVRIN_EVENT_*, `value` the state for the state events (0 otherwise), `data`/`size` the bytes of
 * a packet or fault text (NULL/0 otherwise). `data` belongs to the engine and is valid only during
 * the call.
 *
 * Where it is called:
 *  - TAVRIN_GATHERING_GATHERING on the caller's own thread, inside the tavrin_peer_set_description
 *    that sets the first local description and so starts gathering;
 *  - every other event on a thread of the Go runtime, for a goroutine of the engine: the WebRTC
 *    library's for the connection state, the ICE agent's for TAVRIN_GATHERING_COMPLETE, one reader
 *    per remote track for its packets and its end, a timer's for a fault while sending held packets.
 * Several peers' events, and one peer's events of different kinds, may arrive at once on different
 * threads; one peer's packets arrive one at a time, in order.
 *
 * The sink must not call any function of this header, for any peer: such a call is not known to
 * return. The sink may be running inside tavrin_peer_set_description on the same thread, and
 * tavrin_peer_close and tavrin_peer_release hold the peer's lock while the WebRTC library shuts
 * down the goroutines the events come from. The sink hands the event on and returns. It must
 * return normally: it must not unwind (no C++ exception or longjmp may leave it). */
typedef void (*tavrin_event_sink)(uint64_t peer, int32_t kind, int32_t value, const uint8_t* data, int32_t size);

/* How to open a peer connection. The texts are read during tavrin_peer_open only. */
typedef struct {
    const char* stun_url;     /* "stun:host:port" (the engine resolves the host), or empty for none */
    const char* host_ips;     /* comma-separated IPv4 addresses ICE may use; empty: every interface */
    int32_t include_loopback; /* non-zero: loopback addresses may be host candidates */
    uint8_t payload_type;
    uint32_t clock_rate;
    uint16_t channels;
    const char* log_level; /* the engine's own log on standard error: NULL, "" or "off" for none,
                              else "error", "warn", "info", "debug" or "trace" */
} tavrin_peer_config;

/* The payloads of the codes read in one picture, in reading order: `count` payloads whose bytes
 * lie one after another in `bytes`, the i-th one `sizes[i]` bytes long. Both arrays belong to the
 * caller once tavrin_qr_read filled them in, and are released with tavrin_qr_codes_free. */
typedef struct {
    uint8_t* bytes;
    int32_t* sizes;
    int32_t count;
} tavrin_qr_codes;

/* The engine's own Go code includes this header for the types and constants above only: cgo
 * declares the functions itself, with its own (non-const) types. */
#ifndef TAVRIN_ENGINE_TYPES_ONLY

/* ---- Memory ---- */

/* Releases a text the engine handed out (an error or a description); NULL is ignored. */
void tavrin_engine_free(void* text);

/* ---- Events ---- */

/* Registers the one sink that receives every peer connection's events, replacing any earlier
 * one; NULL drops events. Set it before the first tavrin_peer_open: events that arise while no
 * sink is set are lost. */
void tavrin_engine_set_sink(tavrin_event_sink sink);

/* ---- Peer connections ----
 *
 * A peer connection is named by a handle, valid from a successful tavrin_peer_open until
 * tavrin_peer_release. A function given a handle that is not (or no longer) valid returns an error;
 * it never crashes. */

/* Opens a peer connection as `config` says and puts its handle in *handle. On error *handle is
 * left as it was and no handle is made. */
char* tavrin_peer_open(const tavrin_peer_config* config, uint64_t* handle);

/* Adds the one local audio track, sending and receiving, with the SSRC `ssrc`; `stream_id` and
 * `track_id` name it in the description. A second track is an error. */
char* tavrin_peer_add_track(uint64_t handle, const char* stream_id, const char* track_id, uint32_t ssrc);

/* Creates an offer (offer != 0) or an answer. On success *sdp receives its text, which the caller
 * releases with tavrin_engine_free; on error *sdp is left as it was. */
char* tavrin_peer_create_description(uint64_t handle, int32_t offer, char** sdp);

/* Applies the description `sdp` of kind `kind` (a TAVRIN_SDP_*) as the local (local != 0) or the
 * remote one. For a valid handle *sends_audio is set, error or not: 1 when a remote description
 * announces audio that the peer sends, else 0. */
char* tavrin_peer_set_description(uint64_t handle, int32_t local, int32_t kind, const char* sdp, int32_t* sends_audio);

/* The current local description, with its gathered candidates: on success with a description,
 * *kind receives its TAVRIN_SDP_* kind and *sdp its text, which the caller releases with
 * tavrin_engine_free. When there is none yet both are left as they were (the caller sets *sdp to
 * NULL first to tell). */
char* tavrin_peer_local_description(uint64_t handle, int32_t* kind, char** sdp);

/* Sends one whole RTP packet of `size` bytes on the local track. Before the peer is ready to
 * receive, the packet may be held and sent later from a copy. */
char* tavrin_peer_write_rtp(uint64_t handle, const uint8_t* data, int32_t size);

/* Closes the peer connection; the handle stays valid (and events may still come) until
 * tavrin_peer_release. Closing again does nothing. */
char* tavrin_peer_close(uint64_t handle);

/* Closes the peer connection if needed and forgets the handle: no event names it afterwards, and
 * the handle is invalid. An unknown handle is ignored. */
void tavrin_peer_release(uint64_t handle);

/* ---- QR reader (only in an archive built with the Go build tag qrreader) ---- */

/* Reads every QR code in an 8-bit grey picture of width x height pixels whose rows start `stride`
 * bytes apart. With try_smaller != 0 a picture that gives nothing is looked at again at a smaller
 * scale. On success *codes holds the payloads (count 0 when no code reads), to be released with
 * tavrin_qr_codes_free, and NULL is returned; on error *codes is empty. The picture is only read,
 * and only during the call. */
char* tavrin_qr_read(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t try_smaller,
                     tavrin_qr_codes* codes);

/* Releases what tavrin_qr_read put in *codes and empties it; an empty one, or NULL, is left
 * alone. */
void tavrin_qr_codes_free(tavrin_qr_codes* codes);

#endif /* TAVRIN_ENGINE_TYPES_ONLY */

#ifdef __cplusplus
}
#endif

#endif
