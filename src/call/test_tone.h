#pragma once
// The fixed test signal a call sends: a 440 Hz sine at amplitude 12000, stereo, 48000 Hz, cut into
// 20 ms frames whose phase runs on from one frame to the next.

#include <cstdint>
#include <vector>

#include "call/call_constants.h"

namespace tavrin {

// Frame `frame_index` of the tone: 1920 values, left and right interleaved and equal.
std::vector<std::int16_t> make_pcm(std::uint64_t frame_index);

}  // namespace tavrin
