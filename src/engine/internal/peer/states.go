package peer

/*
#cgo CFLAGS: -I${SRCDIR}/../..
#define TAVRIN_ENGINE_TYPES_ONLY
#include "tavrin_engine.h"
*/
import "C"

import (
	"fmt"

	"github.com/pion/webrtc/v4"
)

// The seam's numbers are tavrin_engine.h's constants. pion's own enum values never cross it: each is
// mapped here by name, and a value this table does not know is an error, so that a renumbering in
// a newer pion shows up as a fault instead of a silently wrong state.

const (
	eventConnectionState = int32(C.TAVRIN_EVENT_CONNECTION_STATE)
	eventGatheringState  = int32(C.TAVRIN_EVENT_GATHERING_STATE)
	eventRTPPacket       = int32(C.TAVRIN_EVENT_RTP_PACKET)
	eventTrackEnded      = int32(C.TAVRIN_EVENT_TRACK_ENDED)
	eventEngineFault     = int32(C.TAVRIN_EVENT_ENGINE_FAULT)
)

// The seam's states and kinds, as Go constants (tests cannot name C's).
const (
	connectionNew          = int32(C.TAVRIN_CONNECTION_NEW)
	connectionConnecting   = int32(C.TAVRIN_CONNECTION_CONNECTING)
	connectionConnected    = int32(C.TAVRIN_CONNECTION_CONNECTED)
	connectionDisconnected = int32(C.TAVRIN_CONNECTION_DISCONNECTED)
	connectionFailed       = int32(C.TAVRIN_CONNECTION_FAILED)
	connectionClosed       = int32(C.TAVRIN_CONNECTION_CLOSED)

	gatheringNew       = int32(C.TAVRIN_GATHERING_NEW)
	gatheringGathering = int32(C.TAVRIN_GATHERING_GATHERING)
	gatheringComplete  = int32(C.TAVRIN_GATHERING_COMPLETE)

	sdpOffer    = int32(C.TAVRIN_SDP_OFFER)
	sdpPranswer = int32(C.TAVRIN_SDP_PRANSWER)
	sdpAnswer   = int32(C.TAVRIN_SDP_ANSWER)
	sdpRollback = int32(C.TAVRIN_SDP_ROLLBACK)
)

func connectionState(state webrtc.PeerConnectionState) (int32, error) {
	switch state {
	case webrtc.PeerConnectionStateNew:
		return connectionNew, nil
	case webrtc.PeerConnectionStateConnecting:
		return connectionConnecting, nil
	case webrtc.PeerConnectionStateConnected:
		return connectionConnected, nil
	case webrtc.PeerConnectionStateDisconnected:
		return connectionDisconnected, nil
	case webrtc.PeerConnectionStateFailed:
		return connectionFailed, nil
	case webrtc.PeerConnectionStateClosed:
		return connectionClosed, nil
	}
	return 0, fmt.Errorf("unknown peer-connection state %d (%s)", int(state), state)
}

func gatheringState(state webrtc.ICEGatheringState) (int32, error) {
	switch state {
	case webrtc.ICEGatheringStateNew:
		return gatheringNew, nil
	case webrtc.ICEGatheringStateGathering:
		return gatheringGathering, nil
	case webrtc.ICEGatheringStateComplete:
		return gatheringComplete, nil
	}
	return 0, fmt.Errorf("unknown ICE gathering state %d (%s)", int(state), state)
}

// Each kind of description and its number on the seam; read both ways.
var sdpKinds = []struct {
	pion webrtc.SDPType
	seam int32
}{
	{webrtc.SDPTypeOffer, sdpOffer},
	{webrtc.SDPTypePranswer, sdpPranswer},
	{webrtc.SDPTypeAnswer, sdpAnswer},
	{webrtc.SDPTypeRollback, sdpRollback},
}

func sdpTypeFromSeam(kind int32) (webrtc.SDPType, error) {
	for _, k := range sdpKinds {
		if k.seam == kind {
			return k.pion, nil
		}
	}
	return webrtc.SDPTypeUnknown, fmt.Errorf("unknown kind of session description %d", kind)
}

func sdpTypeToSeam(kind webrtc.SDPType) (int32, error) {
	for _, k := range sdpKinds {
		if k.pion == kind {
			return k.seam, nil
		}
	}
	return 0, fmt.Errorf("unknown kind of session description %d (%s)", int(kind), kind)
}
