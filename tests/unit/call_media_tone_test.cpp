// The test tone, its RTP packets and the Opus wrappers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "call/opus_codec.h"
#include "call/rtp_packet.h"
#include "call/test_tone.h"
#include "call_media_fakes.h"

namespace tavrin {
namespace {

using testing::Bytes;

TEST(TestTone, KnownSamplesAndPhaseCarriedAcrossFrames) {
    const auto frame0 = make_pcm(0);
    const auto frame1 = make_pcm(1);
    ASSERT_EQ(frame0.size(), 1920u);
    EXPECT_EQ(std::vector<std::int16_t>(frame0.begin(), frame0.begin() + 8),
              (std::vector<std::int16_t>{0, 0, 690, 690, 1379, 1379, 2063, 2063}));
    // Frame 1 picks the sine up at instant 960, not at zero.
    EXPECT_EQ(frame1[0], -11412);
    EXPECT_EQ(frame1[1], -11412);
}

TEST(TestTone, StereoEqualAndWithinAmplitudeOverTheWholeCall) {
    for (std::uint64_t f = 0; f < 100; ++f) {
        const auto pcm = make_pcm(f);
        // The samples are interleaved, so k steps over left/right pairs and k / 2 is the instant
        // within the frame.
        for (std::size_t k = 0; k < pcm.size(); k += 2) {
            ASSERT_EQ(pcm[k], pcm[k + 1]) << "frame " << f << " instant " << k / 2;
            ASSERT_LE(std::abs(pcm[k]), 12000) << "frame " << f << " instant " << k / 2;
        }
    }
}

// The sequence number equals the frame index and the timestamp is the index times 960, the
// instants in one frame: 99 * 960 = 95040. That last value is 0x17340, which needs more than 16
// bits, so the case also covers the upper half of the timestamp field.
struct ToneHeaderCase {
    std::uint64_t frame_index;
    std::uint16_t sequence;
    std::uint32_t timestamp;
};

class TonePacketHeader : public ::testing::TestWithParam<ToneHeaderCase> {};

TEST_P(TonePacketHeader, CarriesFixedFieldsAndIndexDerivedOnes) {
    const auto& c = GetParam();
    const Bytes payload{0xde, 0xad, 0xbe};
    const auto p = tone_packet(c.frame_index, payload);
    // 0x80 is RTP version 2 with no padding, no extension and no CSRCs; 111 is the payload type
    // with the marker bit clear. Sequence and timestamp follow with the high byte first, and the
    // last four bytes are the SSRC.
    const Bytes expected_header{0x80, 111,
                                static_cast<std::uint8_t>(c.sequence >> 8), static_cast<std::uint8_t>(c.sequence),
                                static_cast<std::uint8_t>(c.timestamp >> 24), static_cast<std::uint8_t>(c.timestamp >> 16),
                                static_cast<std::uint8_t>(c.timestamp >> 8), static_cast<std::uint8_t>(c.timestamp),
                                0x13, 0x57, 0x24, 0x68};
    ASSERT_EQ(p.size(), 15u);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 12), expected_header);
    EXPECT_EQ(Bytes(p.begin() + 12, p.end()), payload);
}

INSTANTIATE_TEST_SUITE_P(RtpPacket, TonePacketHeader,
                         ::testing::Values(ToneHeaderCase{0, 0, 0}, ToneHeaderCase{1, 1, 960},
                                           ToneHeaderCase{99, 99, 95040}));

// A packet that ends right after its header is well formed: rtp_payload must return an empty
// payload here, not nullopt, which stands for a malformed packet.
TEST(RtpPacket, EmptyPayloadGivesBareHeader) {
    const auto p = tone_packet(5, {});
    EXPECT_EQ(p.size(), 12u);
    auto payload = rtp_payload(p);
    ASSERT_TRUE(payload);
    EXPECT_TRUE(payload->empty());
}

struct PayloadCase {
    std::string name;
    Bytes packet;
    std::optional<Bytes> payload;  // nullopt: not a well-formed packet
};

class RtpPayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(RtpPayload, FindsPayloadBehindOptionalHeaderParts) {
    const auto& c = GetParam();
    auto got = rtp_payload(c.packet);
    // Stopping here on a mismatch is what makes it valid to dereference c.payload below: once got
    // holds a value, the expected payload does too.
    ASSERT_EQ(got.has_value(), c.payload.has_value());
    if (got) {
        EXPECT_EQ(Bytes(got->begin(), got->end()), *c.payload);
    }
}

// A 12-byte header with sequence 1 and timestamp 0x3c0 = 960. Only the first byte varies: its top
// two bits are the version, 0x20 announces padding, 0x10 an extension, and the low four bits count
// the CSRCs. The caller must append whatever parts those bits promise, or leave them out to get a
// malformed packet.
Bytes header(std::uint8_t first_byte) { return {first_byte, 111, 0, 1, 0, 0, 3, 0xc0, 1, 2, 3, 4}; }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each CSRC takes 4 bytes, so 0x82 skips 8, while 0x83 needs 12 and finds 4. An extension has a
// 4-byte head whose last two bytes count 32-bit words: one word makes 8 bytes to skip, and four
// words run past the end. The last padding byte counts itself, so {7, 0, 0, 3} leaves {7}; for the
// same reason a count of 0 is malformed, as is 9 when only two bytes follow the header.
INSTANTIATE_TEST_SUITE_P(
    RtpPacket, RtpPayload,
    ::testing::Values(
        PayloadCase{"Plain", concat({header(0x80), {7, 8}}), Bytes{7, 8}},
        PayloadCase{"TwoCsrcs", concat({header(0x82), {0, 0, 0, 9, 0, 0, 0, 10}, {7}}), Bytes{7}},
        // One-byte extension profile, one word, as transport-wide sequence numbers arrive.
        PayloadCase{"HeaderExtension", concat({header(0x90), {0xbe, 0xde, 0, 1, 0x31, 0, 5, 0}, {7, 8}}), Bytes{7, 8}},
        PayloadCase{"Padding", concat({header(0xa0), {7, 0, 0, 3}}), Bytes{7}},
        PayloadCase{"ShorterThanHeader", Bytes{0x80, 111, 0, 1}, std::nullopt},
        PayloadCase{"VersionOne", concat({header(0x40), {7}}), std::nullopt},
        PayloadCase{"CsrcsBeyondEnd", concat({header(0x83), {0, 0, 0, 9}}), std::nullopt},
        PayloadCase{"ExtensionBeyondEnd", concat({header(0x90), {0xbe, 0xde, 0, 4, 0}}), std::nullopt},
        PayloadCase{"PaddingLongerThanPayload", concat({header(0xa0), {7, 9}}), std::nullopt},
        PayloadCase{"ZeroPaddingCount", concat({header(0xa0), {7, 0}}), std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(OpusCodec, ToneFrameRoundTripsAsTwentyMilliseconds) {
    auto payloads = testing::encoded_tone(3);
    auto decoder = OpusDecoderHandle::create(48000, 2);
    ASSERT_TRUE(decoder) << decoder.error().text();
    std::vector<std::int16_t> out(1920);
    // One decoder takes the payloads in the order they were encoded, since Opus carries state from
    // frame to frame. The count it returns is per channel: 960 at 48 kHz is 20 ms, although out
    // holds 1920 values.
    for (auto& p : payloads) {
        ASSERT_FALSE(p.empty());
        auto n = decoder->decode(p, out, 960, false);
        ASSERT_TRUE(n) << n.error().text();
        EXPECT_EQ(*n, 960);
    }
}

// Opus accepts neither a 44100 Hz rate nor three channels in these calls. The error text carries
// the libopus function, its numeric code and the library's wording for that code, so all three are
// pinned here.
TEST(OpusCodec, FailuresNameTheFunctionAndCode) {
    auto bad_rate = OpusEncoderHandle::create_voip(44100, 2);
    ASSERT_FALSE(bad_rate);
    EXPECT_EQ(bad_rate.error().text(), "opus_encoder_create failed: -1 (invalid argument)");

    auto bad_channels = OpusDecoderHandle::create(48000, 3);
    ASSERT_FALSE(bad_channels);
    EXPECT_EQ(bad_channels.error().text(), "opus_decoder_create failed: -1 (invalid argument)");

    // A 40 ms frame does not fit a 20 ms buffer.
    auto encoder = OpusEncoderHandle::create_voip(48000, 2);
    ASSERT_TRUE(encoder) << encoder.error().text();
    // 3840 values are 1920 instants in two channels, which is 40 ms at 48 kHz.
    std::vector<std::int16_t> long_pcm(3840, 1000);
    Bytes buffer(4000);
    auto n = encoder->encode(long_pcm, 1920, buffer);
    ASSERT_TRUE(n) << n.error().text();
    auto decoder = OpusDecoderHandle::create(48000, 2);
    ASSERT_TRUE(decoder) << decoder.error().text();
    std::vector<std::int16_t> out(1920);
    // Only the first *n bytes of buffer are the packet; the rest of its 4000 bytes must not reach
    // the decoder. The packet decodes to 1920 instants and out has room for 960, so the decoder
    // must refuse it.
    auto decoded = decoder->decode(std::span(buffer).first(*n), out, 960, false);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text(), "opus_decode failed: -2 (buffer too small)");
    EXPECT_EQ(decoded.error().kind(), Error::Kind::Component);
}

}  // namespace
}  // namespace tavrin
