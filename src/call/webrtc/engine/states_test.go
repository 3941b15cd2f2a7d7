package main

import (
	"testing"

	"github.com/pion/webrtc/v4"
)

func TestConnectionStatesMapByName(t *testing.T) {
	for _, c := range []struct {
		state webrtc.PeerConnectionState
		want  int32
	}{
		{webrtc.PeerConnectionStateNew, connectionNew},
		{webrtc.PeerConnectionStateConnecting, connectionConnecting},
		{webrtc.PeerConnectionStateConnected, connectionConnected},
		{webrtc.PeerConnectionStateDisconnected, connectionDisconnected},
		{webrtc.PeerConnectionStateFailed, connectionFailed},
		{webrtc.PeerConnectionStateClosed, connectionClosed},
	} {
		got, err := connectionState(c.state)
		if err != nil || got != c.want {
			t.Errorf("%s: got %d, %v; want %d", c.state, got, err, c.want)
		}
	}
	for _, unknown := range []webrtc.PeerConnectionState{webrtc.PeerConnectionStateUnknown, 99} {
		if got, err := connectionState(unknown); err == nil {
			t.Errorf("state %d mapped to %d instead of an error", int(unknown), got)
		}
	}
}

func TestGatheringStatesMapByName(t *testing.T) {
	for _, c := range []struct {
		state webrtc.ICEGatheringState
		want  int32
	}{
		{webrtc.ICEGatheringStateNew, gatheringNew},
		{webrtc.ICEGatheringStateGathering, gatheringGathering},
		{webrtc.ICEGatheringStateComplete, gatheringComplete},
	} {
		got, err := gatheringState(c.state)
		if err != nil || got != c.want {
			t.Errorf("%s: got %d, %v; want %d", c.state, got, err, c.want)
		}
	}
	for _, unknown := range []webrtc.ICEGatheringState{webrtc.ICEGatheringStateUnknown, 99} {
		if got, err := gatheringState(unknown); err == nil {
			t.Errorf("state %d mapped to %d instead of an error", int(unknown), got)
		}
	}
}

// Every kind of description goes across the seam and back unchanged; anything else is refused.
func TestDescriptionKindsRoundTrip(t *testing.T) {
	for _, c := range []struct {
		kind webrtc.SDPType
		seam int32
	}{
		{webrtc.SDPTypeOffer, sdpOffer},
		{webrtc.SDPTypePranswer, sdpPranswer},
		{webrtc.SDPTypeAnswer, sdpAnswer},
		{webrtc.SDPTypeRollback, sdpRollback},
	} {
		seam, err := sdpTypeToSeam(c.kind)
		if err != nil || seam != c.seam {
			t.Errorf("%s to the seam: got %d, %v; want %d", c.kind, seam, err, c.seam)
		}
		back, err := sdpTypeFromSeam(c.seam)
		if err != nil || back != c.kind {
			t.Errorf("%d from the seam: got %s, %v; want %s", c.seam, back, err, c.kind)
		}
	}
	if _, err := sdpTypeToSeam(webrtc.SDPTypeUnknown); err == nil {
		t.Error("an unknown description kind crossed the seam")
	}
	for _, kind := range []int32{0, 5, -1} {
		if _, err := sdpTypeFromSeam(kind); err == nil {
			t.Errorf("seam kind %d was accepted", kind)
		}
	}
}
