#pragma once
// The peer's ICE candidates, bounded before the engine sees them. A signal file comes from outside,
// and every candidate in it is an address the engine sends connectivity checks to, again and
// again: left alone, a crafted file would aim this machine's traffic wherever it chose. What is
// decided here is decided on the text alone, so the same file gives the same description on every
// machine.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// Our own description carries two candidate lines per address (one per component); a peer with
// many interfaces has a few dozen at most.
inline constexpr std::size_t most_remote_candidates = 64;

// True for an address no connectivity check may go to: loopback (127.0.0.0/8, ::1), unspecified
// (0.0.0.0, ::), multicast (224.0.0.0/4, ff00::/8) and the limited broadcast 255.255.255.255. An
// IPv4 address written as IPv6 (::ffff:a.b.c.d, ::ffff:7f00:1) is judged as that IPv4 address,
// as the engine uses it; a zone ("%eth0") is ignored, as the engine ignores it. False for a text
// that is no IP address (a host name): the engine takes only address literals and drops the rest.
bool is_refused_candidate_address(std::string_view address);

// The peer's description with every candidate of a refused address taken out, from its "a=" to
// its line feed; every other byte stays as it was. Candidates are read where the engine's SDP
// reader could read one, and rather in more places than in fewer: an "a=candidate" attribute at
// the start of the text, after a line end or after a blank or tab, wherever it stands (session or
// media level); its address is its fifth field. More than most_remote_candidates of them, refused
// ones included, and nothing is given: SIGNAL_FILE_TOO_MANY_CANDIDATES.
Result<std::string> bounded_remote_description(std::string_view sdp);

}  // namespace tavrin
