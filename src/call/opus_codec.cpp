/*
 * Wraps libopus calls so that its status codes come back as Results and its objects are freed by
 * their owners. The create functions hand out a handle only around a non-null object, which encode
 * and decode then use without checking again.
 */
#include "call/opus_codec.h"

#include <opus.h>

#include <string>

namespace tavrin {
namespace {

Error opus_error(const char* function, int code) {
    return Error::component(std::string(function) + " failed: " + std::to_string(code) + " (" + opus_strerror(code) +
                            ")");
}

}  // namespace

void destroy_opus_encoder(OpusEncoder* encoder) { opus_encoder_destroy(encoder); }
void destroy_opus_decoder(OpusDecoder* decoder) { opus_decoder_destroy(decoder); }

Result<OpusEncoderHandle> OpusEncoderHandle::create_voip(int sample_rate, int channels) {
    int code = OPUS_OK;
    Owner e(opus_encoder_create(sample_rate, channels, OPUS_APPLICATION_VOIP, &code));
    // A null object with an OK code is reported as an allocation failure, so the message never
    // pairs "failed" with the code for success.
    if (code != OPUS_OK || !e) return fail(opus_error("opus_encoder_create", code != OPUS_OK ? code : OPUS_ALLOC_FAIL));
    return OpusEncoderHandle(std::move(e));
}

Result<std::size_t> OpusEncoderHandle::encode(std::span<const std::int16_t> pcm, int frame_size,
                                              std::span<std::uint8_t> out) {
    // libopus gets no length for `pcm`: the caller must supply `frame_size` samples for each
    // channel.
    const opus_int32 n = opus_encode(encoder_.get(), pcm.data(), frame_size, out.data(),
                                     static_cast<opus_int32>(out.size()));
    // The sign is tested before the cast, since a negative code would turn into a huge byte count.
    if (n < 0) return fail(opus_error("opus_encode", n));
    return static_cast<std::size_t>(n);
}

Result<OpusDecoderHandle> OpusDecoderHandle::create(int sample_rate, int channels) {
    int code = OPUS_OK;
    Owner d(opus_decoder_create(sample_rate, channels, &code));
    if (code != OPUS_OK || !d) return fail(opus_error("opus_decoder_create", code != OPUS_OK ? code : OPUS_ALLOC_FAIL));
    return OpusDecoderHandle(std::move(d));
}

Result<int> OpusDecoderHandle::decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out,
                                      int frame_size, bool forward_error_correction) {
    // libopus takes a null pointer as a lost packet, and an empty span may still carry a non-null
    // one. `out` must hold `frame_size` samples for each channel, as its size is not passed on.
    const int n = opus_decode(decoder_.get(), payload.empty() ? nullptr : payload.data(),
                              static_cast<opus_int32>(payload.size()), out.data(), frame_size,
                              forward_error_correction ? 1 : 0);
    if (n < 0) return fail(opus_error("opus_decode", n));
    return n;
}

}  // namespace tavrin
