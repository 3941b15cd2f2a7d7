package peer

import (
	"errors"
	"fmt"
	"net"
	"strings"
	"sync"
	"sync/atomic"
	"time"

	"github.com/pion/ice/v4"
	"github.com/pion/interceptor"
	"github.com/pion/logging"
	"github.com/pion/sdp/v3"
	"github.com/pion/transport/v5/stdnet"
	"github.com/pion/webrtc/v4"
)

const (
	// The answering side starts checking as soon as its answer is written; the operator may take
	// most of the call's 60 s connection wait to carry it. ICE declares a checking agent failed only
	// after disconnected + failed time, so that sum must outlast the wait.
	iceDisconnectedTimeout = 5 * time.Second
	iceFailedTimeout       = 60 * time.Second
	iceKeepaliveInterval   = 2 * time.Second

	// How long one server-reflexive look-up may take once the STUN server's name is resolved; the
	// binding request is sent again with a doubling interval within it (at 0, 0.5, 1.5, 3.5 and
	// 7.5 s), so five requests and their answers must all be lost for it to fail. With the name
	// look-up's own bound (11 s) this stays inside the call's 20 s for gathering.
	stunGatherTimeout = 8 * time.Second

	// How often ICE checks its candidate pairs while it connects (pion's default is 200 ms). The
	// offering side, which nominates, also looks for a working pair to nominate at this interval:
	// across NATs a pair works within a round trip of the answer being applied, and the call
	// connects at the next look. Each pair that does not answer gets at most iceMaxBindingRequests
	// + 1 checks, so a shorter interval gives up on it sooner without sending more.
	iceCheckInterval = 20 * time.Millisecond
	// Checks sent on a pair before it counts as failed (pion's default is 7). An offering side
	// whose only pair failed stops checking, and the answering side, whose own checks succeeded,
	// waits for a nomination that never comes: with 40% of the packets lost each way a check's
	// round trip succeeds about one time in three, so 8 checks all fail in about 3% of calls,
	// 26 in about one call in 100,000.
	iceMaxBindingRequests = 25

	// Once its checks have failed, a pair is checked again every iceRecheckInterval until a pair is
	// selected or the agent gives up. The answering side's checks are all lost at the offering
	// side's NAT until the operator has carried the answer, up to the call's 60 s later; NATs
	// commonly forget an idle mapping after 30 s, so without these the answering side's own NAT
	// would drop the offering side's checks when they finally come. Well under that, and at most
	// iceRecheckLimit checks per interval, as many as a signal file may carry candidates, whatever
	// the number of pairs.
	iceRecheckInterval = 5 * time.Second
	iceRecheckLimit    = 64

	// While a side waits (the offering side at its prompt, the answering side for the connection),
	// each server-reflexive candidate asks the STUN server again at this pace, which keeps the
	// mapping it announced (RFC 8445 keeps candidates alive at 15 s at most); a NAT that has
	// nonetheless moved it shows in the engine log.
	srflxRefreshInterval = 10 * time.Second

	// A lost DTLS flight is sent again after this long, always the same interval (pion doubles it
	// after each resend by default, and starts over only when the peer's next flight arrives). With
	// many packets lost a handshake needs several tries per flight, and the last flight of the DTLS
	// server is answered only when the client's copy comes back: steady resends keep both within a
	// few intervals. Longer than most paths' round trip, so that a flight in flight is rarely sent
	// twice.
	dtlsRetransmissionInterval = 200 * time.Millisecond

	receiveBufferSize = 1500

	// How long a DTLS server holds its packets for a peer that sends none (see heldSender).
	holdLimit = 10 * time.Second
)

var errClosed = errors.New("the peer connection is closed")

type Config struct {
	STUNURL         string
	HostIPs         string
	IncludeLoopback bool
	PayloadType     uint8
	ClockRate       uint32
	Channels        uint16
	LogLevel        string // pion's logging to standard error: "" or "off", or a level name

	// Interceptors added after the default ones; only tests set them.
	extraInterceptors []interceptor.Factory
}

// Where a peer's events go: to the C++ side's sink, or to a test.
type eventFunc func(id uint64, kind, value int32, data []byte)

type Peer struct {
	id     uint64
	events eventFunc
	log    logging.LeveledLogger // the engine's own lines, at the level of Config.LogLevel
	pc     *webrtc.PeerConnection
	codec  webrtc.RTPCodecCapability
	track  atomic.Pointer[webrtc.TrackLocalStaticRTP]
	out    heldSender

	peerIsDTLSClient atomic.Bool // this side is the DTLS server
	heardPeer        atomic.Bool // a media packet of the peer arrived
	holdTimer        atomic.Pointer[time.Timer]

	closed atomic.Bool
	silent atomic.Bool // set on release: no more events
	mu     sync.Mutex  // serialises adding the track, close and release
}

func (p *Peer) emit(kind, value int32, data []byte) {
	if !p.silent.Load() {
		p.events(p.id, kind, value, data)
	}
}

func (p *Peer) fault(err error) {
	p.emit(eventEngineFault, 0, []byte(err.Error()))
}

// A state event, or a fault when the state has no value on the seam.
func (p *Peer) emitState(kind, value int32, err error) {
	if err != nil {
		p.fault(err)
		return
	}
	p.emit(kind, value, nil)
}

// Runs one of pion's callbacks; a panic in it becomes a fault event instead of a crash.
func (p *Peer) safely(what string, callback func()) {
	defer func() {
		if r := recover(); r != nil {
			p.fault(fmt.Errorf("%s: engine failure: %v", what, r))
		}
	}()
	callback()
}

func Open(id uint64, config Config, events eventFunc) (*Peer, error) {
	p := &Peer{id: id, events: events, codec: webrtc.RTPCodecCapability{
		MimeType:  webrtc.MimeTypeOpus,
		ClockRate: config.ClockRate,
		Channels:  config.Channels,
	}}
	p.out.write = p.writeNow

	media := &webrtc.MediaEngine{}
	if err := media.RegisterCodec(webrtc.RTPCodecParameters{
		RTPCodecCapability: p.codec,
		PayloadType:        webrtc.PayloadType(config.PayloadType),
	}, webrtc.RTPCodecTypeAudio); err != nil {
		return nil, err
	}
	interceptors := &interceptor.Registry{}
	if err := webrtc.RegisterDefaultInterceptors(media, interceptors); err != nil {
		return nil, err
	}
	for _, factory := range config.extraInterceptors {
		interceptors.Add(factory)
	}
	settings, err := settings(config)
	if err != nil {
		return nil, err
	}
	p.log = settings.LoggerFactory.NewLogger("engine")

	api := webrtc.NewAPI(webrtc.WithMediaEngine(media), webrtc.WithInterceptorRegistry(interceptors),
		webrtc.WithSettingEngine(settings))
	var configuration webrtc.Configuration
	if config.STUNURL != "" {
		configuration.ICEServers = []webrtc.ICEServer{{URLs: []string{config.STUNURL}}}
	}
	pc, err := api.NewPeerConnection(configuration)
	if err != nil {
		return nil, err
	}
	p.pc = pc

	pc.OnConnectionStateChange(func(state webrtc.PeerConnectionState) {
		p.safely("connection state", func() {
			if state == webrtc.PeerConnectionStateConnected {
				p.startSending()
			}
			value, err := connectionState(state)
			p.emitState(eventConnectionState, value, err)
		})
	})
	pc.OnICEGatheringStateChange(func(state webrtc.ICEGatheringState) {
		p.safely("gathering state", func() {
			value, err := gatheringState(state)
			p.emitState(eventGatheringState, value, err)
		})
	})
	pc.OnTrack(func(track *webrtc.TrackRemote, _ *webrtc.RTPReceiver) {
		go pumpTrack(track, receiveBufferSize, p.log,
			func(packet []byte) {
				if !p.heardPeer.Swap(true) {
					_ = p.out.release()
				}
				p.emit(eventRTPPacket, 0, packet)
			},
			func() { p.emit(eventTrackEnded, 0, nil) })
	})
	return p, nil
}

// UDP over IPv4 only, on the given addresses, no mDNS, no logging unless asked for; the STUN
// server's name looked up within a bound.
func settings(config Config) (webrtc.SettingEngine, error) {
	var s webrtc.SettingEngine
	logs, err := loggerFactory(config.LogLevel)
	if err != nil {
		return s, err
	}
	s.LoggerFactory = logs
	system, err := stdnet.NewNet()
	if err != nil {
		return s, err
	}
	s.SetNet(newBoundedLookupNet(system, stunLookupLimit))
	s.SetNetworkTypes([]webrtc.NetworkType{webrtc.NetworkTypeUDP4})
	s.SetICEMulticastDNSMode(ice.MulticastDNSModeDisabled)
	s.SetICETimeouts(iceDisconnectedTimeout, iceFailedTimeout, iceKeepaliveInterval)
	s.SetSTUNGatherTimeout(stunGatherTimeout)
	// A working pair is nominated as soon as it is found, whatever its type: pion otherwise waits
	// 500 ms before it takes a server-reflexive pair (the one that crosses two NATs) and 1 s for a
	// peer-reflexive one (a NAT that maps each destination to a new port), in case a better pair
	// turns up. A host pair on one link still wins: it works as soon as the other pairs do, and
	// the best working pair is the one nominated.
	s.SetSrflxAcceptanceMinWait(0)
	s.SetPrflxAcceptanceMinWait(0)
	s.SetICECheckInterval(iceCheckInterval)
	s.SetICEMaxBindingRequests(iceMaxBindingRequests)
	s.SetICEFailedPairRecheck(iceRecheckInterval, iceRecheckLimit)
	s.SetICEServerReflexiveRefresh(srflxRefreshInterval)
	s.SetDTLSRetransmissionInterval(dtlsRetransmissionInterval)
	s.SetDTLSDisableRetransmitBackoff(true)
	s.SetIncludeLoopbackCandidate(config.IncludeLoopback)
	if config.HostIPs != "" {
		allowed := map[string]bool{}
		for _, ip := range strings.Split(config.HostIPs, ",") {
			allowed[ip] = true
		}
		s.SetIPFilter(func(ip net.IP) bool { return allowed[ip.String()] })
	}
	return s, nil
}

// Adds the one local track, sending and receiving, with the call's fixed SSRC on the wire and in
// the description.
func (p *Peer) AddTrack(streamID, trackID string, ssrc uint32) error {
	p.mu.Lock()
	defer p.mu.Unlock()
	if p.track.Load() != nil {
		return errors.New("the call carries only one local track")
	}
	track, err := webrtc.NewTrackLocalStaticRTP(p.codec, trackID, streamID)
	if err != nil {
		return err
	}
	_, err = p.pc.AddTransceiverFromTrack(track, webrtc.RTPTransceiverInit{
		Direction: webrtc.RTPTransceiverDirectionSendrecv,
		SendEncodings: []webrtc.RTPEncodingParameters{
			{RTPCodingParameters: webrtc.RTPCodingParameters{SSRC: webrtc.SSRC(ssrc)}},
		},
	})
	if err != nil {
		return err
	}
	p.track.Store(track)
	return nil
}

func (p *Peer) CreateDescription(offer bool) (string, error) {
	var description webrtc.SessionDescription
	var err error
	if offer {
		description, err = p.pc.CreateOffer(nil)
	} else {
		description, err = p.pc.CreateAnswer(nil)
	}
	return description.SDP, err
}

func (p *Peer) SetDescription(local bool, kind int32, text string) (bool, error) {
	if !local && len(text) > largestDescription {
		return false, fmt.Errorf("the description is %d bytes, more than %d", len(text), largestDescription)
	}
	sdpType, err := sdpTypeFromSeam(kind)
	if err != nil {
		return false, err
	}
	description := webrtc.SessionDescription{Type: sdpType, SDP: text}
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
	p.peerIsDTLSClient.Store(authorIsDTLSClient(parsed))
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

// The current local description with its kind, or ok false when there is none yet.
func (p *Peer) LocalDescription() (kind int32, text string, ok bool, err error) {
	description := p.pc.LocalDescription()
	if description == nil {
		return 0, "", false, nil
	}
	kind, err = sdpTypeToSeam(description.Type)
	if err != nil {
		return 0, "", false, err
	}
	return kind, description.SDP, true, nil
}

// Once connected, a DTLS client sends at once; a DTLS server holds its packets until the peer's
// first one arrives or holdLimit passes.
func (p *Peer) startSending() {
	if !p.peerIsDTLSClient.Load() || p.heardPeer.Load() {
		_ = p.out.release()
		return
	}
	timer := time.AfterFunc(holdLimit, func() { p.safely("sending held packets", func() { _ = p.out.release() }) })
	if previous := p.holdTimer.Swap(timer); previous != nil {
		previous.Stop()
	}
}

func (p *Peer) WriteRTP(packet []byte) error {
	if p.closed.Load() {
		return errClosed
	}
	if p.track.Load() == nil {
		return errors.New("no local track")
	}
	return p.out.send(packet)
}

func (p *Peer) writeNow(packet []byte) error {
	if p.closed.Load() {
		return errClosed
	}
	track := p.track.Load()
	if track == nil {
		return errors.New("no local track")
	}
	if _, err := track.Write(packet); err != nil {
		return fmt.Errorf("the packet was not sent: %w", err)
	}
	return nil
}

func (p *Peer) Close() error {
	p.mu.Lock()
	defer p.mu.Unlock()
	if p.closed.Swap(true) {
		return nil
	}
	if timer := p.holdTimer.Load(); timer != nil {
		timer.Stop()
	}
	return p.pc.Close()
}

// Release closes the peer connection if needed and silences it: no event names it afterwards. A
// panic while closing is written to the log and goes no further: the caller has let go of the
// handle.
func (p *Peer) Release() {
	defer func() {
		if r := recover(); r != nil {
			logRecovered(p.log, "releasing the peer connection", r)
		}
	}()
	p.silent.Store(true)
	_ = p.Close()
}
