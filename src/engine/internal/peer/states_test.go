package peer

import (
	"fmt"
	"testing"

	"github.com/pion/webrtc/v4"
)

type stateCase[S any] struct {
	state S
	want  int32
}

// Every known state maps to its own constant; an unknown one is an error.
func checkStates[S fmt.Stringer](t *testing.T, mapping func(S) (int32, error), known []stateCase[S], unknown []S) {
	t.Helper()
	for _, c := range known {
		got, err := mapping(c.state)
		if err != nil || got != c.want {
			t.Errorf("%s: got %d, %v; want %d", c.state, got, err, c.want)
		}
	}
	for _, u := range unknown {
		if got, err := mapping(u); err == nil {
			t.Errorf("state %s mapped to %d instead of an error", u, got)
		}
	}
}

func TestConnectionStatesMapByName(t *testing.T) {
	checkStates(t, connectionState, []stateCase[webrtc.PeerConnectionState]{
		{webrtc.PeerConnectionStateNew, connectionNew},
		{webrtc.PeerConnectionStateConnecting, connectionConnecting},
		{webrtc.PeerConnectionStateConnected, connectionConnected},
		{webrtc.PeerConnectionStateDisconnected, connectionDisconnected},
		{webrtc.PeerConnectionStateFailed, connectionFailed},
		{webrtc.PeerConnectionStateClosed, connectionClosed},
	}, []webrtc.PeerConnectionState{webrtc.PeerConnectionStateUnknown, 99})
}

func TestGatheringStatesMapByName(t *testing.T) {
	checkStates(t, gatheringState, []stateCase[webrtc.ICEGatheringState]{
		{webrtc.ICEGatheringStateNew, gatheringNew},
		{webrtc.ICEGatheringStateGathering, gatheringGathering},
		{webrtc.ICEGatheringStateComplete, gatheringComplete},
	}, []webrtc.ICEGatheringState{webrtc.ICEGatheringStateUnknown, 99})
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
