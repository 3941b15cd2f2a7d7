// Camera frames in the MJPEG format (layout of the input: fuzz_frame.h).
#include "fuzz_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavrin::fuzz::fuzz_frame(tavrin::PixelFormat::Mjpeg, data, size);
}
