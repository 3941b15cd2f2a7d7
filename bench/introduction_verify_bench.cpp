// Cost of handling one received introduction: reading the envelope, the public key's point
// check, and the whole verification (point check, base64, payload, Ed25519).

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <sodium.h>

#include <stdexcept>
#include <string>

#include "core/releaser.h"
#include "introductions/alm_introduction.h"
#include "introductions/ed25519.h"

namespace {

using namespace tavrin;

// Times three steps of handling an introduction on one envelope that is signed once per process.
// The benchmarks share it read-only through fixture(), which each calls before its loop, so key
// generation and signing stay out of the measured time. Verification gets this fixed time instead
// of the machine's clock; it lies between the envelope's issue time 1700000000 and its expiry
// 4102444800.
constexpr std::uint64_t kNow = 1800000000;

// A freshly signed envelope and its key (signed here with OpenSSL directly).
struct Signed {
    AlmAuthorizedIntroduction envelope;
    PublicKey key{};
    std::string text;

    Signed() {
        envelope = {{"tavrin-introduction-v1", "intro-bench", "seat-b", "establish-contact", 1700000000, 4102444800,
                     "nonce-bench"},
                    "alm-bench",
                    "entitlement-bench",
                    ""};
        Owned<EVP_PKEY, EVP_PKEY_free> pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
        size_t key_len = key.size();
        EVP_PKEY_get_raw_public_key(pkey.get(), key.data(), &key_len);
        std::string payload = signed_payload(envelope);
        unsigned char sig[64];
        size_t sig_len = sizeof sig;
        Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
        // Ed25519 does its own hashing, so no digest is named and the whole payload is signed in a
        // single call.
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
            EVP_DigestSign(ctx.get(), sig, &sig_len, reinterpret_cast<const unsigned char*>(payload.data()),
                           payload.size()) != 1)
            throw std::runtime_error("signing failed");
        // 64 signature bytes become 88 base64 characters, and the macro adds one for the
        // terminating zero: 89.
        char b64[sodium_base64_ENCODED_LEN(64, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(b64, sizeof b64, sig, sig_len, sodium_base64_VARIANT_ORIGINAL);
        envelope.signature_b64 = b64;
        // The same values as the envelope above, written out as JSON. A change to one must be made
        // in the other, or the text and the signature no longer belong together.
        text = R"({"introduction":{"schema":"tavrin-introduction-v1","introduction_id":"intro-bench",)"
               R"("from_seat_id":"seat-b","purpose":"establish-contact","issued_at_unix":1700000000,)"
               R"("expires_at_unix":4102444800,"nonce":"nonce-bench"},"alm_issuer_id":"alm-bench",)"
               R"("seat_entitlement_id":"entitlement-bench","signature_b64":")" +
               envelope.signature_b64 + "\"}";
    }
};

const Signed& fixture() {
    static Signed s;
    return s;
}

void ReadEnvelope(benchmark::State& state) {
    const auto& s = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(read_alm_introduction(s.text));
}
BENCHMARK(ReadEnvelope);

void PublicKeyPointCheck(benchmark::State& state) {
    const auto& s = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(ed25519::is_curve_point(s.key));
}
BENCHMARK(PublicKeyPointCheck);

void VerifyIntroduction(benchmark::State& state) {
    const auto& s = fixture();
    // Checked once before timing, since a refused envelope could return early and the figure would
    // not cover the whole verification.
    if (!verify_alm_introduction(s.envelope, kNow, s.key)) {
        state.SkipWithError("the envelope does not verify");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(verify_alm_introduction(s.envelope, kNow, s.key));
}
BENCHMARK(VerifyIntroduction);

}  // namespace

BENCHMARK_MAIN();
