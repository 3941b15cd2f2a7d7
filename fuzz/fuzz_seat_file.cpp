// This seat's identity file.
#include "fuzz_support.h"
#include "introductions/local_store.h"

// Hands the raw input to the seat file parser and ignores the outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)tavrin::parse_seat_file(tavrin::fuzz::text_of(data, size));
    return 0;
}
