// Camera frames in the RGB24 and BGR24 formats: the last byte picks which (layout of the rest:
// fuzz_frame.h).
#include "fuzz_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto format = data[size - 1] % 2 ? tavrin::PixelFormat::RawBgr : tavrin::PixelFormat::RawRgb;
    return tavrin::fuzz::fuzz_frame(format, data, size - 1);
}
