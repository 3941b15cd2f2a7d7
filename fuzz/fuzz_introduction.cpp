// The introduction envelope: reading, the signed payload, the digest and both verifications.
#include "fuzz_support.h"
#include "introductions/alm_introduction.h"

// Sends the input through the digest as raw bytes, then, if it reads as an envelope, through the
// payload builder and both verifications. Refusals are turned into text so that to_string is
// exercised too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavrin::PublicKey key = [] {
        return *tavrin::introduction_public_key(tavrin::fuzz::seed_authority_key);
    }();
    const std::string_view bytes = tavrin::fuzz::text_of(data, size);
    (void)tavrin::introduction_digest(bytes);
    auto envelope = tavrin::read_alm_introduction(bytes);
    if (!envelope) return 0;
    (void)tavrin::signed_payload(*envelope);
    // A fixed time keeps a saved input on the same path in later runs.
    const std::uint64_t now = 1800000000;
    if (auto verified = tavrin::verify_alm_introduction(*envelope, now, key); !verified)
        (void)tavrin::to_string(verified.error());
    if (auto verified = tavrin::verify_alm_authorized_introduction(*envelope, "seat-b", now, key); !verified)
        (void)tavrin::to_string(verified.error());
    return 0;
}
