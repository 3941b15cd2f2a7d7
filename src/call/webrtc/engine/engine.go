// The call's WebRTC engine: pion/webrtc behind a narrow C interface. Peer connections are named
// by handles; events go to one sink registered by the C++ side. Nothing here is specific to one
// operating system.
package main

/*
#include <stdlib.h>
#include "engine.h"
*/
import "C"

import (
	"errors"
	"fmt"
	"sync"
	"sync/atomic"
	"unsafe"
)

var (
	sink atomic.Value // C.tavrin_event_sink

	peersMu sync.Mutex
	peers   = map[uint64]*peer{}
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

func lookup(id C.uint64_t) (*peer, error) {
	peersMu.Lock()
	defer peersMu.Unlock()
	if p, ok := peers[uint64(id)]; ok {
		return p, nil
	}
	return nil, errors.New("no such peer connection")
}

// guard turns a panic below an exported call into that call's error: a description or packet from
// the peer must end the run with an error, never crash the process.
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

func guarded[T any](call func() (T, error)) (result T, err error) {
	defer guard(&err)
	return call()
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
	peersMu.Lock()
	lastID++
	id := lastID
	peersMu.Unlock()

	p, err := guarded(func() (*peer, error) {
		return openPeer(id, peerConfig{
			stunURL:         C.GoString(config.stun_url),
			hostIPs:         C.GoString(config.host_ips),
			includeLoopback: config.include_loopback != 0,
			payloadType:     uint8(config.payload_type),
			clockRate:       uint32(config.clock_rate),
			channels:        uint16(config.channels),
		})
	})
	if err != nil {
		return cError(err)
	}
	peersMu.Lock()
	peers[id] = p
	peersMu.Unlock()
	*handle = C.uint64_t(id)
	return nil
}

//export tavrin_peer_add_track
func tavrin_peer_add_track(h C.uint64_t, streamID, trackID *C.char, ssrc C.uint32_t) *C.char {
	p, err := lookup(h)
	if err == nil {
		_, err = guarded(func() (struct{}, error) {
			return struct{}{}, p.addTrack(C.GoString(streamID), C.GoString(trackID), uint32(ssrc))
		})
	}
	return cError(err)
}

// Creates an offer (offer != 0) or an answer; *sdp receives its text.
//
//export tavrin_peer_create_description
func tavrin_peer_create_description(h C.uint64_t, offer C.int32_t, sdp **C.char) *C.char {
	p, err := lookup(h)
	if err != nil {
		return cError(err)
	}
	text, err := guarded(func() (string, error) { return p.createDescription(offer != 0) })
	if err != nil {
		return cError(err)
	}
	*sdp = C.CString(text)
	return nil
}

// Applies a description as the local (local != 0) or remote one. For a remote description,
// *sends_audio tells whether it announces audio that the peer sends.
//
//export tavrin_peer_set_description
func tavrin_peer_set_description(h C.uint64_t, local C.int32_t, kind C.int32_t, sdp *C.char, sendsAudio *C.int32_t) *C.char {
	p, err := lookup(h)
	if err != nil {
		return cError(err)
	}
	text := C.GoString(sdp)
	sends, err := guarded(func() (bool, error) { return p.setDescription(local != 0, int(kind), text) })
	if err != nil {
		return cError(err)
	}
	if sends {
		*sendsAudio = 1
	} else {
		*sendsAudio = 0
	}
	return nil
}

// Returns 1 and the current local description (with its gathered candidates), or 0 when there is none.
//
//export tavrin_peer_local_description
func tavrin_peer_local_description(h C.uint64_t, kind *C.int32_t, sdp **C.char) C.int32_t {
	p, err := lookup(h)
	if err != nil {
		return 0
	}
	k, text, ok := p.localDescription()
	if !ok {
		return 0
	}
	*kind = C.int32_t(k)
	*sdp = C.CString(text)
	return 1
}

//export tavrin_peer_write_rtp
func tavrin_peer_write_rtp(h C.uint64_t, data unsafe.Pointer, size C.int32_t) *C.char {
	p, err := lookup(h)
	if err == nil {
		packet := C.GoBytes(data, C.int(size))
		_, err = guarded(func() (struct{}, error) { return struct{}{}, p.writeRTP(packet) })
	}
	return cError(err)
}

//export tavrin_peer_close
func tavrin_peer_close(h C.uint64_t) *C.char {
	p, err := lookup(h)
	if err == nil {
		_, err = guarded(func() (struct{}, error) { return struct{}{}, p.close() })
	}
	return cError(err)
}

// Closes the peer connection if needed and forgets the handle; no event names it afterwards.
//
//export tavrin_peer_release
func tavrin_peer_release(h C.uint64_t) {
	peersMu.Lock()
	p, ok := peers[uint64(h)]
	delete(peers, uint64(h))
	peersMu.Unlock()
	if ok {
		p.release()
	}
}
