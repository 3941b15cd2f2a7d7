// The peer's candidates before the engine sees them: which addresses no check may go to, which
// lines the engine would read as candidates, and the bound on their number.

#include <gtest/gtest.h>

#include <string>

#include "call/remote_candidates.h"
#include "core/output_contract.h"

namespace tavrin {
namespace {

struct AddressCase {
    const char* name;
    std::string address;
    bool refused;
};

class CandidateAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CandidateAddress, IsRefusedOrNot) {
    EXPECT_EQ(is_refused_candidate_address(GetParam().address), GetParam().refused) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CandidateAddress,
    ::testing::Values(
        AddressCase{"Private", "10.77.0.1", false},
        AddressCase{"Public", "198.51.100.66", false},
        AddressCase{"Loopback", "127.0.0.1", true},
        AddressCase{"LoopbackNetworksEnd", "127.255.255.254", true},
        AddressCase{"BelowLoopback", "126.255.255.255", false},
        AddressCase{"AboveLoopback", "128.0.0.1", false},
        AddressCase{"Unspecified", "0.0.0.0", true},
        // Only 0.0.0.0 itself means "any"; the rest of 0.0.0.0/8 is no address of this machine.
        AddressCase{"ZeroNetworkHost", "0.0.0.1", false},
        AddressCase{"MulticastFirst", "224.0.0.1", true},
        AddressCase{"MulticastLast", "239.255.255.255", true},
        AddressCase{"BelowMulticast", "223.255.255.255", false},
        AddressCase{"AboveMulticast", "240.0.0.1", false},
        AddressCase{"LimitedBroadcast", "255.255.255.255", true},
        AddressCase{"BelowBroadcast", "255.255.255.254", false},
        // The engine refuses leading zeros; read as an address here anyway, it is refused all the same.
        AddressCase{"LoopbackWithLeadingZeros", "127.000.000.001", true},
        AddressCase{"Ipv6Global", "2001:db8::1", false},
        AddressCase{"Ipv6LinkLocalWithZone", "fe80::1%eth0", false},
        AddressCase{"Ipv6Loopback", "::1", true},
        AddressCase{"Ipv6LoopbackInFull", "0:0:0:0:0:0:0:1", true},
        AddressCase{"Ipv6LoopbackWithZone", "::1%lo", true},
        AddressCase{"Ipv6Unspecified", "::", true},
        AddressCase{"Ipv6UnspecifiedSpelledOut", "0::0", true},
        AddressCase{"Ipv6MulticastAllNodes", "ff02::1", true},
        AddressCase{"Ipv6MulticastUpperCase", "FF05::1:3", true},
        // An IPv4 address written as IPv6 is the IPv4 address to the engine.
        AddressCase{"MappedLoopback", "::ffff:127.0.0.1", true},
        AddressCase{"MappedLoopbackInHex", "::FFFF:7f00:1", true},
        AddressCase{"MappedUnspecified", "::ffff:0.0.0.0", true},
        AddressCase{"MappedMulticast", "::ffff:224.0.0.251", true},
        AddressCase{"MappedBroadcast", "0:0:0:0:0:ffff:255.255.255.255", true},
        AddressCase{"MappedPrivate", "::ffff:10.0.0.1", false},
        // The old IPv4-compatible form is an IPv6 address to the engine, and not loopback.
        AddressCase{"CompatibleForm", "::127.0.0.1", false},
        // No IP address: the engine looks no name up and drops the candidate itself.
        AddressCase{"HostName", "localhost", false},
        AddressCase{"MulticastDnsName", "1f4712db-ea17-4bcf-a596-105139dfd8bf.local", false},
        AddressCase{"ShortIpv4Form", "127.1", false},
        AddressCase{"FiveFields", "127.0.0.1.5", false},
        AddressCase{"Brackets", "[::1]", false},
        AddressCase{"TwoGaps", "::1::", false},
        AddressCase{"NineFields", "1:2:3:4:5:6:7:8:9", false},
        AddressCase{"TripleColon", ":::1", false},
        AddressCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer's description around its candidate lines, as our own engine writes one.
std::string description(const std::string& candidates, const std::string& session_level = "") {
    return "v=0\r\no=- 1 2 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n" + session_level +
           "a=group:BUNDLE 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:abcd\r\n"
           "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\na=mid:0\r\na=rtpmap:111 opus/48000/2\r\n" +
           candidates + "a=end-of-candidates\r\n";
}

std::string host(const std::string& address, int port = 50000) {
    return "a=candidate:1 1 udp 2130706431 " + address + " " + std::to_string(port) + " typ host\r\n";
}

const std::string usable = host("10.77.0.2") + host("10.77.0.2", 50001) +
                           "a=candidate:2 1 udp 1694498815 198.51.100.66 40000 typ srflx raddr 10.77.0.2 rport 50000\r\n";

struct DescriptionCase {
    const char* name;
    std::string given;
    std::string kept;  // empty: refused
};

class RemoteDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(RemoteDescription, KeepsOnlyUsableCandidates) {
    const auto& c = GetParam();
    const Result<std::string> bounded = bounded_remote_description(c.given);
    if (c.kept.empty()) {
        ASSERT_FALSE(bounded) << *bounded;
        EXPECT_EQ(bounded.error().diagnostic(), contract::code_diagnostic("SIGNAL_FILE_TOO_MANY_CANDIDATES"));
        return;
    }
    ASSERT_TRUE(bounded) << bounded.error().diagnostic();
    EXPECT_EQ(*bounded, c.kept);
    // What is kept is kept again: taking lines out makes no new candidate.
    const Result<std::string> again = bounded_remote_description(*bounded);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *bounded);
}

std::string hosts(int count, const std::string& address = "10.77.0.2") {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += host(address, 40000 + i);
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, RemoteDescription,
    ::testing::Values(
        DescriptionCase{"UsableUnchanged", description(usable), description(usable)},
        DescriptionCase{"NoCandidates", description(""), description("")},
        DescriptionCase{"EachRefusedKindDropped",
                        description(host("127.0.0.1") + host("10.77.0.2") + host("0.0.0.0") + host("224.0.0.1") +
                                    host("255.255.255.255") + host("10.77.0.3") + host("::1") + host("::") +
                                    host("ff02::1") + host("::ffff:127.0.0.1")),
                        description(host("10.77.0.2") + host("10.77.0.3"))},
        // A related address is not where checks go: a browser writes 0.0.0.0 there.
        DescriptionCase{"RelatedAddressNotJudged",
                        description("a=candidate:3 1 udp 1 198.51.100.9 9 typ srflx raddr 0.0.0.0 rport 0\r\n"),
                        description("a=candidate:3 1 udp 1 198.51.100.9 9 typ srflx raddr 0.0.0.0 rport 0\r\n")},
        DescriptionCase{"EveryCandidateType",
                        description("a=candidate:4 1 udp 1 127.0.0.1 9 typ relay raddr 10.0.0.1 rport 9\r\n"
                                    "a=candidate:5 1 udp 1 0.0.0.0 9 typ prflx\r\n"
                                    "a=candidate:6 1 tcp 1 ::1 9 typ host tcptype passive\r\n"),
                        description("")},
        DescriptionCase{"SessionLevel", description(usable, host("127.0.0.1")), description(usable)},
        // The engine takes one more "candidate:" in front of the fields, and an empty foundation.
        DescriptionCase{"PrefixRepeated", description("a=candidate:candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n"),
                        description("")},
        DescriptionCase{"EmptyFoundation", description("a=candidate: 1 udp 1 127.0.0.1 9 typ host\r\n"),
                        description("")},
        DescriptionCase{"ZoneIgnored", description(host("::1%lo") + host("fe80::1%eth0")),
                        description(host("fe80::1%eth0"))},
        // Lines end at a line feed alone; carriage returns before an attribute are skipped.
        DescriptionCase{"LineFeedsOnly", "v=0\na=candidate:1 1 udp 1 127.0.0.1 9 typ host\na=candidate:1 1 udp 1 "
                                         "10.0.0.1 9 typ host\n",
                        "v=0\na=candidate:1 1 udp 1 10.0.0.1 9 typ host\n"},
        DescriptionCase{"CarriageReturnsBeforeTheType", "v=0\r\n\r\r\ra=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n",
                        "v=0\r\n\r\r\r"},
        DescriptionCase{"LastLineWithoutLineEnd", "v=0\r\na=candidate:1 1 udp 1 127.0.0.1 9 typ host", "v=0\r\n"},
        // The engine ends a line of fields after its last field, or at a carriage return: what
        // follows is its next line.
        DescriptionCase{"AfterTheFieldsOfAConnectionLine",
                        "v=0\r\nc=IN IP4 0.0.0.0 a=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\na=mid:0\r\n",
                        "v=0\r\nc=IN IP4 0.0.0.0 a=mid:0\r\n"},
        DescriptionCase{"AfterACarriageReturnAlone",
                        "m=audio 9 UDP/TLS/RTP/SAVPF 111\ra=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n",
                        "m=audio 9 UDP/TLS/RTP/SAVPF 111\r"},
        // Inside another attribute the engine reads none; taken out all the same.
        DescriptionCase{"InsideAnotherAttribute", "v=0\r\na=ice-pwd:x a=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n",
                        "v=0\r\na=ice-pwd:x "},
        // A carriage return within the fields is a character of the field to the engine.
        DescriptionCase{"CarriageReturnInAField", "v=0\r\na=candidate:1 1 udp\r 1 127.0.0.1 9 typ host 1 2\r\n",
                        "v=0\r\n"},
        // Too few fields to carry an address: the engine drops the line itself.
        DescriptionCase{"TooFewFields", description("a=candidate:1 1 udp 1\r\na=candidate\r\n"),
                        description("a=candidate:1 1 udp 1\r\na=candidate\r\n")},
        // Only the attribute named exactly so, and where an attribute can begin, is a candidate.
        DescriptionCase{"OtherAttributes",
                        description("a=Candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n"
                                    "a=x-candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n"
                                    "a=candidates:1 1 udp 1 127.0.0.1 9 typ host\r\n"
                                    "a=fmtp:111 xa=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n"),
                        description("a=Candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n"
                                    "a=x-candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n"
                                    "a=candidates:1 1 udp 1 127.0.0.1 9 typ host\r\n"
                                    "a=fmtp:111 xa=candidate:1 1 udp 1 127.0.0.1 9 typ host\r\n")},
        DescriptionCase{"AsManyAsAllowed", description(hosts(64)), description(hosts(64))},
        DescriptionCase{"OneTooMany", description(hosts(65)), ""},
        // Counted before any is dropped, and wherever they stand.
        DescriptionCase{"RefusedOnesCount", description(hosts(65, "127.0.0.1")), ""},
        DescriptionCase{"SessionLevelOnesCount", description(hosts(64), host("10.0.0.1")), ""},
        DescriptionCase{"CraftedOffer", description(hosts(3971, "203.0.113.7")), ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin
