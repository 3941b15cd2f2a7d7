package peer

// What the engine's patch adds to pion/ice, tested on the patched module itself, on loopback: a
// failed pair is checked again at a bounded pace, and a server-reflexive candidate asks its STUN
// server again while the agent waits.

import (
	"context"
	"net"
	"strconv"
	"strings"
	"sync"
	"testing"
	"time"

	"github.com/pion/ice/v4"
	"github.com/pion/logging"
	"github.com/pion/stun/v4"
)

// A UDP socket on loopback that records when each binding request reaches it, and answers each
// with the mapped address mapped() gives for its source and the request's number, or not at all.
type stunListener struct {
	conn   *net.UDPConn
	mu     sync.Mutex
	times  []time.Time
	from   []string
	answer bool
	mapped func(from *net.UDPAddr, count int) *net.UDPAddr
}

// A listener that never answers when mapped is nil.
func listenSTUN(t *testing.T, mapped func(from *net.UDPAddr, count int) *net.UDPAddr) *stunListener {
	t.Helper()
	conn, err := net.ListenUDP("udp4", &net.UDPAddr{IP: net.IPv4(127, 0, 0, 1)})
	if err != nil {
		t.Fatal(err)
	}
	l := &stunListener{conn: conn, answer: mapped != nil, mapped: mapped}
	t.Cleanup(func() { _ = conn.Close() })
	go l.serve()
	return l
}

func (l *stunListener) serve() {
	buffer := make([]byte, 1500)
	for {
		n, from, err := l.conn.ReadFromUDP(buffer)
		if err != nil {
			return
		}
		request := &stun.Message{Raw: append([]byte(nil), buffer[:n]...)}
		if request.Decode() != nil || request.Type != stun.BindingRequest {
			continue
		}
		l.mu.Lock()
		l.times = append(l.times, time.Now())
		l.from = append(l.from, from.String())
		count := len(l.times)
		l.mu.Unlock()
		if !l.answer {
			continue
		}
		mapped := l.mapped(from, count)
		response, err := stun.Build(request, stun.BindingSuccess,
			&stun.XORMappedAddress{IP: mapped.IP, Port: mapped.Port}, stun.Fingerprint)
		if err == nil {
			_, _ = l.conn.WriteToUDP(response.Raw, from)
		}
	}
}

func (l *stunListener) port() int { return l.conn.LocalAddr().(*net.UDPAddr).Port }

func (l *stunListener) received() ([]time.Time, []string) {
	l.mu.Lock()
	defer l.mu.Unlock()
	return append([]time.Time(nil), l.times...), append([]string(nil), l.from...)
}

// Log lines at warning level and above, kept for the test.
type keptLog struct {
	mu    sync.Mutex
	lines []string
}

func (k *keptLog) NewLogger(scope string) logging.LeveledLogger {
	factory := logging.NewDefaultLoggerFactory()
	factory.Writer = k
	factory.DefaultLogLevel = logging.LogLevelWarn
	return factory.NewLogger(scope)
}

func (k *keptLog) Write(p []byte) (int, error) {
	k.mu.Lock()
	defer k.mu.Unlock()
	k.lines = append(k.lines, string(p))
	return len(p), nil
}

func (k *keptLog) text() string {
	k.mu.Lock()
	defer k.mu.Unlock()
	return strings.Join(k.lines, "")
}

func loopbackAgent(t *testing.T, log logging.LoggerFactory, options ...ice.AgentOption) *ice.Agent {
	t.Helper()
	options = append([]ice.AgentOption{
		ice.WithNetworkTypes([]ice.NetworkType{ice.NetworkTypeUDP4}),
		ice.WithMulticastDNSMode(ice.MulticastDNSModeDisabled),
		ice.WithIncludeLoopback(),
		ice.WithIPFilter(func(ip net.IP) bool { return ip.IsLoopback() }),
		ice.WithLoggerFactory(log),
	}, options...)
	agent, err := ice.NewAgentWithOptions(options...)
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() { _ = agent.Close() })
	return agent
}

func gather(t *testing.T, agent *ice.Agent) []ice.Candidate {
	t.Helper()
	var mu sync.Mutex
	var found []ice.Candidate
	done := make(chan struct{})
	if err := agent.OnCandidate(func(c ice.Candidate) {
		if c == nil {
			close(done)
			return
		}
		mu.Lock()
		found = append(found, c)
		mu.Unlock()
	}); err != nil {
		t.Fatal(err)
	}
	if err := agent.GatherCandidates(); err != nil {
		t.Fatal(err)
	}
	select {
	case <-done:
	case <-time.After(waitLimit):
		t.Fatal("gathering did not complete")
	}
	mu.Lock()
	defer mu.Unlock()
	return found
}

// A controlling agent checks silent remote candidates: after each pair's first checks it checks the
// failed pairs again, every pair in turn, never more than the limit in one interval.
func TestFailedPairsAreCheckedAgainWithinTheLimit(t *testing.T) {
	const (
		interval = 300 * time.Millisecond
		remotes  = 7
		watch    = 3 * time.Second
	)
	for _, limit := range []int{2, remotes} {
		agent := loopbackAgent(t, logging.NewDefaultLoggerFactory(),
			ice.WithCandidateTypes([]ice.CandidateType{ice.CandidateTypeHost}),
			ice.WithCheckInterval(10*time.Millisecond), ice.WithMaxBindingRequests(2),
			ice.WithFailedTimeout(time.Minute), ice.WithFailedPairRecheck(interval, limit))
		if local := gather(t, agent); len(local) != 1 {
			t.Fatalf("%d local candidates on loopback, want 1", len(local))
		}
		silent := make([]*stunListener, remotes)
		for i := range silent {
			silent[i] = listenSTUN(t, nil)
			remote, err := ice.NewCandidateHost(&ice.CandidateHostConfig{Network: "udp", Address: "127.0.0.1",
				Port: silent[i].port(), Component: ice.ComponentRTP})
			if err != nil {
				t.Fatal(err)
			}
			if err := agent.AddRemoteCandidate(remote); err != nil {
				t.Fatal(err)
			}
		}
		ctx, cancel := context.WithTimeout(context.Background(), watch)
		start := time.Now()
		go func() { _, _ = agent.Dial(ctx, "remoteufrag", "remotepasswordremotepassword") }()
		<-ctx.Done()
		cancel()
		end := time.Now()

		var rechecks []time.Time
		for i, l := range silent {
			times, _ := l.received()
			// The first checks: the first and maxBindingRequests more, within the first few ticks.
			if len(times) < 4 {
				t.Errorf("limit %d: remote %d got %d checks, want its first 3 and at least one more", limit, i, len(times))
				continue
			}
			if times[2].Sub(start) > interval {
				t.Errorf("limit %d: remote %d's first checks took %v", limit, i, times[2].Sub(start))
			}
			rechecks = append(rechecks, times[3:]...)
		}
		// At most `limit` rechecks in any one window of the agent's; windows start when a recheck is
		// due, so two adjacent windows may both fall within one interval.
		for _, at := range rechecks {
			within := 0
			for _, other := range rechecks {
				if d := other.Sub(at); d >= 0 && d < interval {
					within++
				}
			}
			if within > 2*limit {
				t.Errorf("limit %d: %d rechecks within %v", limit, within, interval)
			}
		}
		bound := limit * (int(end.Sub(start)/interval) + 1)
		if len(rechecks) > bound {
			t.Errorf("limit %d: %d rechecks in %v, more than %d", limit, len(rechecks), end.Sub(start), bound)
		}
		_ = agent.Close()
	}
}

// While the agent waits for its peer, its server-reflexive candidate asks the STUN server again at
// the refresh pace, from the socket it gathered on; a changed mapped address is logged, and the
// refreshes end when the agent closes.
func TestServerReflexiveMappingIsRefreshedWhileWaiting(t *testing.T) {
	const interval = 200 * time.Millisecond
	server := listenSTUN(t, func(_ *net.UDPAddr, count int) *net.UDPAddr {
		if count >= 4 { // the NAT "moved" the mapping after the third request
			return &net.UDPAddr{IP: net.IPv4(192, 0, 2, 7), Port: 40000}
		}
		return &net.UDPAddr{IP: net.IPv4(192, 0, 2, 7), Port: 30000}
	})
	url, err := stun.ParseURI("stun:127.0.0.1:" + strconv.Itoa(server.port()))
	if err != nil {
		t.Fatal(err)
	}
	log := &keptLog{}
	agent := loopbackAgent(t, log, ice.WithUrls([]*stun.URI{url}),
		ice.WithCandidateTypes([]ice.CandidateType{ice.CandidateTypeServerReflexive}),
		ice.WithServerReflexiveRefresh(interval))
	local := gather(t, agent)
	if len(local) != 1 || local[0].Type() != ice.CandidateTypeServerReflexive || local[0].Port() != 30000 {
		t.Fatalf("gathered %v, want one server-reflexive candidate on port 30000", local)
	}
	// The candidate's socket is read once the agent has started; it waits for a peer that never
	// checks, as an answering side does for one whose answer is on its way.
	ctx, cancel := context.WithCancel(context.Background())
	defer cancel()
	go func() { _, _ = agent.Accept(ctx, "remoteufrag", "remotepasswordremotepassword") }()
	time.Sleep(5*interval + interval/2)
	times, from := server.received()
	if len(times) < 5 || len(times) > 7 {
		t.Fatalf("%d binding requests in 5.5 refresh intervals after gathering, want the first and 5 more", len(times))
	}
	for i := 1; i < len(times); i++ {
		if from[i] != from[0] {
			t.Errorf("request %d came from %s, the candidate's socket is %s", i+1, from[i], from[0])
		}
		if gap := times[i].Sub(times[i-1]); gap > 2*interval {
			t.Errorf("%v between requests %d and %d", gap, i, i+1)
		}
	}
	if logged := log.text(); !strings.Contains(logged, "192.0.2.7:40000") {
		t.Errorf("the moved mapping is not in the log: %q", logged)
	}
	_ = agent.Close()
	time.Sleep(interval / 2)
	before, _ := server.received()
	time.Sleep(3 * interval)
	if after, _ := server.received(); len(after) != len(before) {
		t.Errorf("%d binding requests after the agent closed", len(after)-len(before))
	}
}
