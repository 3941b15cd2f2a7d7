#pragma once
// Owning wrappers of one libopus encoder and one decoder. Failures name the libopus function and
// its error code, e.g. "opus_decode failed: -2 (buffer too small)".

#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/releaser.h"

struct OpusEncoder;
struct OpusDecoder;

namespace tavrin {

// libopus's destroy functions, declared here so that this header needs only the type names.
void destroy_opus_encoder(OpusEncoder* encoder);
void destroy_opus_decoder(OpusDecoder* decoder);

class OpusEncoderHandle {
public:
    // A VoIP encoder with every other control left at the library's defaults.
    static Result<OpusEncoderHandle> create_voip(int sample_rate, int channels);

    // Encodes `frame_size` samples per channel from `pcm` into `out`; returns the bytes written.
    Result<std::size_t> encode(std::span<const std::int16_t> pcm, int frame_size, std::span<std::uint8_t> out);

private:
    using Owner = Owned<OpusEncoder, destroy_opus_encoder>;
    explicit OpusEncoderHandle(Owner e) : encoder_(std::move(e)) {}
    Owner encoder_;
};

class OpusDecoderHandle {
public:
    static Result<OpusDecoderHandle> create(int sample_rate, int channels);

    // Decodes one packet into `out`, at most `frame_size` samples per channel; an empty payload is
    // a lost frame and yields concealment audio. Returns the samples per channel produced.
    Result<int> decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out, int frame_size,
                       bool forward_error_correction);

private:
    using Owner = Owned<OpusDecoder, destroy_opus_decoder>;
    explicit OpusDecoderHandle(Owner d) : decoder_(std::move(d)) {}
    Owner decoder_;
};

}  // namespace tavrin
