// The engine's C interface: the call's WebRTC peer connections (internal/peer, pion/webrtc) named
// by handles, their events going to one sink registered by the C++ side; and, with the build tag
// qrreader, the QR reader (qr_reader.go). Nothing here is specific to one operating system.
//
// What each exported function does, what the caller owns and on which threads the sink is called
// are written once, in tavrin_engine.h; the comments here and in qr_reader.go say only how.
package main

/*
#include <stdlib.h>
#define TAVRIN_ENGINE_TYPES_ONLY
#include "tavrin_engine.h"

static inline void tavrin_deliver(tavrin_event_sink sink, uint64_t peer, int32_t kind, int32_t value,
                                  const uint8_t* data, int32_t size) {
    if (sink) sink(peer, kind, value, data, size);
}
*/
import "C"

import (
	"errors"
	"fmt"
	"sync"
	"sync/atomic"
	"unsafe"

	"tavrinengine/internal/peer"
)

var (
	sink atomic.Value // C.tavrin_event_sink

	peersMu sync.Mutex
	peers   = map[uint64]*peer.Peer{}
	lastID  uint64
)

func main() {}

func deliver(id uint64, kind int32, value int32, data []byte) {
	s, _ := sink.Load().(C.tavrin_event_sink)
	var ptr *C.uint8_t
	if len(data) > 0 {
		ptr = (*C.uint8_t)(unsafe.Pointer(&data[0]))
	}
	C.tavrin_deliver(s, C.uint64_t(id), C.int32_t(kind), C.int32_t(value), ptr, C.int32_t(len(data)))
}

func lookup(id C.uint64_t) (*peer.Peer, error) {
	peersMu.Lock()
	defer peersMu.Unlock()
	if p, ok := peers[uint64(id)]; ok {
		return p, nil
	}
	return nil, errors.New("no such peer connection")
}

// guard turns a panic below an exported call into that call's error: a description or packet from
// the peer must end the run with an error, never crash the process. Every exported function that
// reaches pion defers it; the callbacks and goroutines this engine starts recover on their own.
func guard(err *error) {
	if r := recover(); r != nil {
		*err = fmt.Errorf("engine failure: %v", r)
	}
}

// cError hands an error to C, which frees it with tavrin_engine_free; nil stays NULL.
func cError(err error) *C.char {
	if err == nil {
		return nil
	}
	return C.CString(err.Error())
}

// onPeer runs `call` on the peer named by `h`, guarded.
func onPeer(h C.uint64_t, call func(*peer.Peer) error) (err error) {
	defer guard(&err)
	p, err := lookup(h)
	if err != nil {
		return err
	}
	return call(p)
}

//export tavrin_engine_set_sink
func tavrin_engine_set_sink(s C.tavrin_event_sink) {
	sink.Store(s)
}

//export tavrin_engine_free
func tavrin_engine_free(p unsafe.Pointer) {
	C.free(p)
}

//export tavrin_peer_open
func tavrin_peer_open(config *C.tavrin_peer_config, handle *C.uint64_t) *C.char {
	return cError(func() (err error) {
		defer guard(&err)
		peersMu.Lock()
		lastID++
		id := lastID
		peersMu.Unlock()
		p, err := peer.Open(id, peer.Config{
			STUNURL:         C.GoString(config.stun_url),
			HostIPs:         C.GoString(config.host_ips),
			IncludeLoopback: config.include_loopback != 0,
			PayloadType:     uint8(config.payload_type),
			ClockRate:       uint32(config.clock_rate),
			Channels:        uint16(config.channels),
			LogLevel:        C.GoString(config.log_level),
		}, deliver)
		if err != nil {
			return err
		}
		peersMu.Lock()
		peers[id] = p
		peersMu.Unlock()
		*handle = C.uint64_t(id)
		return nil
	}())
}

//export tavrin_peer_add_track
func tavrin_peer_add_track(h C.uint64_t, streamID, trackID *C.char, ssrc C.uint32_t) *C.char {
	return cError(onPeer(h, func(p *peer.Peer) error {
		return p.AddTrack(C.GoString(streamID), C.GoString(trackID), uint32(ssrc))
	}))
}

//export tavrin_peer_create_description
func tavrin_peer_create_description(h C.uint64_t, offer C.int32_t, sdp **C.char) *C.char {
	return cError(onPeer(h, func(p *peer.Peer) error {
		text, err := p.CreateDescription(offer != 0)
		if err == nil {
			*sdp = C.CString(text)
		}
		return err
	}))
}

//export tavrin_peer_set_description
func tavrin_peer_set_description(h C.uint64_t, local C.int32_t, kind C.int32_t, sdp *C.char, sendsAudio *C.int32_t) *C.char {
	return cError(onPeer(h, func(p *peer.Peer) error {
		sends, err := p.SetDescription(local != 0, int32(kind), C.GoString(sdp))
		*sendsAudio = 0
		if sends {
			*sendsAudio = 1
		}
		return err
	}))
}

//export tavrin_peer_local_description
func tavrin_peer_local_description(h C.uint64_t, kind *C.int32_t, sdp **C.char) *C.char {
	return cError(onPeer(h, func(p *peer.Peer) error {
		k, text, ok, err := p.LocalDescription()
		if ok && err == nil {
			*kind = C.int32_t(k)
			*sdp = C.CString(text)
		}
		return err
	}))
}

//export tavrin_peer_write_rtp
func tavrin_peer_write_rtp(h C.uint64_t, data *C.uint8_t, size C.int32_t) *C.char {
	return cError(onPeer(h, func(p *peer.Peer) error {
		return p.WriteRTP(C.GoBytes(unsafe.Pointer(data), C.int(size)))
	}))
}

//export tavrin_peer_close
func tavrin_peer_close(h C.uint64_t) *C.char {
	return cError(onPeer(h, func(p *peer.Peer) error { return p.Close() }))
}

// A panic while closing is recovered, and logged, by Release itself.
//
//export tavrin_peer_release
func tavrin_peer_release(h C.uint64_t) {
	peersMu.Lock()
	p, ok := peers[uint64(h)]
	delete(peers, uint64(h))
	peersMu.Unlock()
	if ok {
		p.Release()
	}
}
