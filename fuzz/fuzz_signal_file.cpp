// Signal files: whatever the reader accepts is written back and must read back the same.
#include <cstdlib>

#include "call/signal_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = tavrin::parse_signal_file(tavrin::fuzz::text_of(data, size));
    if (!read) return 0;
    auto text = tavrin::signal_file_text(*read);
    if (!text) return 0;
    auto again = tavrin::parse_signal_file(*text);
    if (!again || again->type != read->type || again->sdp != read->sdp) std::abort();
    return 0;
}
