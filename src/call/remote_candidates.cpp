#include "call/remote_candidates.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace tavrin {
namespace {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;

// Dotted decimal, four fields of up to three digits each. Leading zeros are taken (the engine
// refuses them): reading more texts as addresses than the engine does can only refuse more.
std::optional<Ipv4> parse_ipv4(std::string_view text) {
    Ipv4 address{};
    for (std::size_t field = 0; field < address.size(); ++field) {
        if (field > 0) {
            if (!text.starts_with('.')) return std::nullopt;
            text.remove_prefix(1);
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            if (++digits > 3) return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[digits - 1] - '0');
        }
        if (digits == 0 || value > 255) return std::nullopt;
        address[field] = static_cast<std::uint8_t>(value);
        text.remove_prefix(digits);
    }
    if (!text.empty()) return std::nullopt;
    return address;
}

std::optional<std::uint16_t> parse_hex_field(std::string_view field) {
    if (field.empty() || field.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : field) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint16_t>(value);
}

// The text forms of RFC 4291 section 2.2: eight hexadecimal fields, one "::" for a run of zero
// fields, the last two fields as dotted decimal.
std::optional<Ipv6> parse_ipv6(std::string_view text) {
    std::array<std::uint16_t, 8> fields{};
    std::size_t count = 0;
    std::optional<std::size_t> gap;  // where "::" stands, in fields
    if (text.starts_with("::")) {
        gap = 0;
        text.remove_prefix(2);
    }
    while (!text.empty()) {
        const auto colon = text.find(':');
        const std::string_view field = text.substr(0, colon);
        if (colon == std::string_view::npos && field.find('.') != std::string_view::npos) {
            const auto tail = parse_ipv4(field);
            if (!tail || count + 2 > fields.size()) return std::nullopt;
            fields[count++] = static_cast<std::uint16_t>(((*tail)[0] << 8) | (*tail)[1]);
            fields[count++] = static_cast<std::uint16_t>(((*tail)[2] << 8) | (*tail)[3]);
            break;
        }
        const auto value = parse_hex_field(field);
        if (!value || count == fields.size()) return std::nullopt;
        fields[count++] = *value;
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
        if (text.starts_with(':')) {
            if (gap) return std::nullopt;
            gap = count;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return std::nullopt;  // one colon at the end
        }
    }
    if (!gap && count != fields.size()) return std::nullopt;
    if (gap) {
        // The fields after the gap move to the end; the gap is zeros.
        std::copy_backward(fields.begin() + static_cast<std::ptrdiff_t>(*gap),
                           fields.begin() + static_cast<std::ptrdiff_t>(count), fields.end());
        std::fill(fields.begin() + static_cast<std::ptrdiff_t>(*gap),
                  fields.end() - static_cast<std::ptrdiff_t>(count - *gap), std::uint16_t{0});
    }
    Ipv6 address{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        address[2 * i] = static_cast<std::uint8_t>(fields[i] >> 8);
        address[2 * i + 1] = static_cast<std::uint8_t>(fields[i] & 0xFF);
    }
    return address;
}

bool is_refused_ipv4(const Ipv4& a) {
    const bool loopback = a[0] == 127;
    const bool unspecified = a == Ipv4{0, 0, 0, 0};
    const bool multicast = a[0] >= 224 && a[0] <= 239;
    const bool broadcast = a == Ipv4{255, 255, 255, 255};
    return loopback || unspecified || multicast || broadcast;
}

bool is_refused_ipv6(const Ipv6& a) {
    const bool zeros_before_last = std::all_of(a.begin(), a.end() - 1, [](std::uint8_t b) { return b == 0; });
    const bool unspecified = zeros_before_last && a[15] == 0;
    const bool loopback = zeros_before_last && a[15] == 1;
    const bool multicast = a[0] == 0xFF;
    const bool ipv4_mapped = std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
                             a[10] == 0xFF && a[11] == 0xFF;
    if (ipv4_mapped) return is_refused_ipv4({a[12], a[13], a[14], a[15]});
    return unspecified || loopback || multicast;
}

constexpr std::string_view candidate_attribute = "a=candidate";

// Where the engine's SDP reader may take an attribute to begin: at the start of the text, after a
// carriage return or a line feed, and after a blank or a tab, since it ends a line of fields (such
// as c=) after its last field, not at its line end. Reading more places as beginnings than the
// reader does can only refuse more.
bool may_begin_attribute(std::string_view sdp, std::size_t at) {
    return at == 0 || std::string_view("\r\n \t").find(sdp[at - 1]) != std::string_view::npos;
}

// "a=candidate" at `at` names the candidate attribute when a colon or the line's end follows.
bool names_candidate(std::string_view sdp, std::size_t at) {
    const std::size_t after = at + candidate_attribute.size();
    return after == sdp.size() || std::string_view(":\r\n").find(sdp[after]) != std::string_view::npos;
}

// The candidate's fields as the engine reads them: the attribute runs from after "a=" to the line
// feed, and as many characters as it holds carriage returns are cut from its end; after the
// attribute's name and colon, one more "candidate:" is allowed.
std::string_view candidate_fields(std::string_view attribute) {
    const auto returns = static_cast<std::size_t>(std::count(attribute.begin(), attribute.end(), '\r'));
    attribute.remove_suffix(returns);
    const auto colon = attribute.find(':');
    if (colon == std::string_view::npos || attribute.substr(0, colon) != "candidate") return {};
    attribute.remove_prefix(colon + 1);
    if (attribute.starts_with("candidate:")) attribute.remove_prefix(std::string_view("candidate:").size());
    return attribute;
}

// The connection address, the fifth of the fields, which stand one blank apart; nothing when there
// are too few fields to carry one (the engine drops such a candidate itself).
std::optional<std::string_view> candidate_address(std::string_view fields) {
    for (int field = 0; field < 4; ++field) {
        const auto space = fields.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        fields.remove_prefix(space + 1);
    }
    return fields.substr(0, fields.find(' '));
}

}  // namespace

bool is_refused_candidate_address(std::string_view address) {
    address = address.substr(0, address.find('%'));
    if (address.find(':') != std::string_view::npos) {
        const auto ipv6 = parse_ipv6(address);
        return ipv6 && is_refused_ipv6(*ipv6);
    }
    const auto ipv4 = parse_ipv4(address);
    return ipv4 && is_refused_ipv4(*ipv4);
}

Result<std::string> bounded_remote_description(std::string_view sdp) {
    std::string kept;
    kept.reserve(sdp.size());
    std::size_t candidates = 0;
    std::size_t copied = 0;  // sdp before this is decided on
    for (std::size_t at = sdp.find(candidate_attribute); at != std::string_view::npos;
         at = sdp.find(candidate_attribute, at + 1)) {
        if (at < copied || !may_begin_attribute(sdp, at) || !names_candidate(sdp, at)) continue;
        if (++candidates > most_remote_candidates) return fail_code("SIGNAL_FILE_TOO_MANY_CANDIDATES");
        const std::size_t line_feed = sdp.find('\n', at);
        const std::size_t end = line_feed == std::string_view::npos ? sdp.size() : line_feed;
        const auto address = candidate_address(candidate_fields(sdp.substr(at + 2, end - at - 2)));
        if (!address || !is_refused_candidate_address(*address)) continue;
        kept.append(sdp.substr(copied, at - copied));
        copied = line_feed == std::string_view::npos ? sdp.size() : line_feed + 1;
    }
    kept.append(sdp.substr(copied));
    return kept;
}

}  // namespace tavrin
