package main

import (
	"errors"
	"fmt"
	"net"
	"strings"
	"sync"
	"sync/atomic"
	"time"

	"github.com/pion/ice/v2"
	"github.com/pion/interceptor"
	"github.com/pion/sdp/v3"
	"github.com/pion/webrtc/v3"
)

const (
	eventConnectionState = 1
	eventGatheringState  = 2
	eventRTPPacket       = 3
	eventTrackEnded      = 4

	// The answering side starts checking as soon as its answer is written; the operator may take
	// most of the call's 60 s connection wait to carry it. ICE declares a checking agent failed only
	// after disconnected + failed time, so that sum must outlast the wait.
	iceDisconnectedTimeout = 5 * time.Second
	iceFailedTimeout       = 60 * time.Second
	iceKeepaliveInterval   = 2 * time.Second

	// A lost DTLS flight is sent again after this long (pion's default is 1 s, with no backoff). A
	// handshake has two round trips each way, so on a lossy link this is most of a lost packet's cost.
	dtlsRetransmissionInterval = 500 * time.Millisecond

	receiveBufferSize = 1500
)

var errClosed = errors.New("the peer connection is closed")

type peerConfig struct {
	stunURL         string
	hostIPs         string
	includeLoopback bool
	payloadType     uint8
	clockRate       uint32
	channels        uint16
}

type peer struct {
	id     uint64
	pc     *webrtc.PeerConnection
	codec  webrtc.RTPCodecCapability
	track  *webrtc.TrackLocalStaticRTP
	closed atomic.Bool
	silent atomic.Bool // set on release: no more events
	mu     sync.Mutex  // serialises close and release
}

func (p *peer) emit(kind, value int32, data []byte) {
	if !p.silent.Load() {
		deliver(p.id, kind, value, data)
	}
}

func openPeer(id uint64, config peerConfig) (*peer, error) {
	p := &peer{id: id, codec: webrtc.RTPCodecCapability{
		MimeType:  webrtc.MimeTypeOpus,
		ClockRate: config.clockRate,
		Channels:  config.channels,
	}}

	media := &webrtc.MediaEngine{}
	if err := media.RegisterCodec(webrtc.RTPCodecParameters{
		RTPCodecCapability: p.codec,
		PayloadType:        webrtc.PayloadType(config.payloadType),
	}, webrtc.RTPCodecTypeAudio); err != nil {
		return nil, err
	}
	interceptors := &interceptor.Registry{}
	if err := webrtc.RegisterDefaultInterceptors(media, interceptors); err != nil {
		return nil, err
	}

	api := webrtc.NewAPI(webrtc.WithMediaEngine(media), webrtc.WithInterceptorRegistry(interceptors),
		webrtc.WithSettingEngine(settings(config)))
	var configuration webrtc.Configuration
	if config.stunURL != "" {
		configuration.ICEServers = []webrtc.ICEServer{{URLs: []string{config.stunURL}}}
	}
	pc, err := api.NewPeerConnection(configuration)
	if err != nil {
		return nil, err
	}
	p.pc = pc

	pc.OnConnectionStateChange(func(state webrtc.PeerConnectionState) {
		p.emit(eventConnectionState, int32(state), nil)
	})
	pc.OnICEGatheringStateChange(func(state webrtc.ICEGathererState) {
		p.emit(eventGatheringState, int32(state), nil)
	})
	pc.OnTrack(func(track *webrtc.TrackRemote, _ *webrtc.RTPReceiver) { go p.receive(track) })
	return p, nil
}

// UDP over IPv4 only, on the given addresses, no mDNS, no logging.
func settings(config peerConfig) webrtc.SettingEngine {
	var s webrtc.SettingEngine
	s.LoggerFactory = quietLoggerFactory{}
	s.SetNetworkTypes([]webrtc.NetworkType{webrtc.NetworkTypeUDP4})
	s.SetICEMulticastDNSMode(ice.MulticastDNSModeDisabled)
	s.SetICETimeouts(iceDisconnectedTimeout, iceFailedTimeout, iceKeepaliveInterval)
	s.SetDTLSRetransmissionInterval(dtlsRetransmissionInterval)
	s.SetIncludeLoopbackCandidate(config.includeLoopback)
	if config.hostIPs != "" {
		allowed := map[string]bool{}
		for _, ip := range strings.Split(config.hostIPs, ",") {
			allowed[ip] = true
		}
		s.SetIPFilter(func(ip net.IP) bool { return allowed[ip.String()] })
	}
	return s
}

// Passes every packet of the peer's track on until the track ends.
func (p *peer) receive(track *webrtc.TrackRemote) {
	buffer := make([]byte, receiveBufferSize)
	for {
		n, _, err := track.Read(buffer)
		if err != nil {
			p.emit(eventTrackEnded, 0, nil)
			return
		}
		p.emit(eventRTPPacket, 0, buffer[:n])
	}
}

func (p *peer) addTrack(streamID, trackID string, ssrc uint32) error {
	if p.track != nil {
		return errors.New("the call carries only one local track")
	}
	track, err := webrtc.NewTrackLocalStaticRTP(p.codec, trackID, streamID)
	if err != nil {
		return err
	}
	sender, err := p.pc.AddTrack(track)
	if err != nil {
		return err
	}
	if err := setSenderSSRC(sender, ssrc); err != nil {
		return err
	}
	p.track = track
	return nil
}

func (p *peer) createDescription(offer bool) (string, error) {
	var description webrtc.SessionDescription
	var err error
	if offer {
		description, err = p.pc.CreateOffer(nil)
	} else {
		description, err = p.pc.CreateAnswer(nil)
	}
	return description.SDP, err
}

func (p *peer) setDescription(local bool, kind int, text string) (bool, error) {
	description := webrtc.SessionDescription{Type: webrtc.SDPType(kind), SDP: text}
	if local {
		return false, p.pc.SetLocalDescription(description)
	}
	if err := p.pc.SetRemoteDescription(description); err != nil {
		return false, err
	}
	parsed, err := description.Unmarshal()
	if err != nil {
		return false, err
	}
	return sendsAudio(parsed), nil
}

// True when the description has an audio section in which its author sends.
func sendsAudio(description *sdp.SessionDescription) bool {
	for _, media := range description.MediaDescriptions {
		if media.MediaName.Media != "audio" || media.MediaName.Port.Value == 0 {
			continue
		}
		sends := true // sendrecv is the default direction
		for _, attribute := range media.Attributes {
			if attribute.Key == "recvonly" || attribute.Key == "inactive" {
				sends = false
			}
		}
		if sends {
			return true
		}
	}
	return false
}

func (p *peer) localDescription() (int, string, bool) {
	description := p.pc.LocalDescription()
	if description == nil {
		return 0, "", false
	}
	return int(description.Type), description.SDP, true
}

func (p *peer) writeRTP(packet []byte) error {
	if p.closed.Load() {
		return errClosed
	}
	if p.track == nil {
		return errors.New("no local track")
	}
	if _, err := p.track.Write(packet); err != nil {
		return fmt.Errorf("the packet was not sent: %w", err)
	}
	return nil
}

func (p *peer) close() error {
	p.mu.Lock()
	defer p.mu.Unlock()
	if p.closed.Swap(true) {
		return nil
	}
	return p.pc.Close()
}

func (p *peer) release() {
	p.silent.Store(true)
	_ = p.close()
}
