/*
 * Answers two yes-or-no questions about Ed25519 input with OpenSSL. is_curve_point does the field
 * arithmetic itself with big numbers, while verify leaves the work to the EVP interface. A failed
 * allocation or library call also counts as no. Both clear the thread's OpenSSL error queue before
 * returning, so later OpenSSL calls do not meet leftover errors.
 */
#include "introductions/ed25519.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "core/releaser.h"

namespace tavrin::ed25519 {
namespace {

using Bn = Owned<BIGNUM, BN_free>;

// Gives null when allocation or setting fails; the caller tests its numbers together before using
// them.
Bn bn_word(unsigned long w) {
    Bn b(BN_new());
    if (b && !BN_set_word(b.get(), w)) b.reset();
    return b;
}

// Is (y² − 1) / (d·y² + 1) a square modulo p = 2^255 − 19, with d = −121665/121666?
// Euler's criterion: w is a square iff w = 0 or w^((p−1)/2) = 1. The denominator is never zero
// because −1/d is not a square.
bool x_squared_is_square(const KeyBytes& key) {
    Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new());
    if (!ctx) return false;
    BN_CTX* c = ctx.get();

    // p starts as 1 to be shifted up to 2^255, and d as 121666 to be inverted in place.
    Bn p = bn_word(1), one = bn_word(1), d = bn_word(121666), t = bn_word(121665);
    Bn y(BN_new()), y2(BN_new()), u(BN_new()), v(BN_new()), w(BN_new()), e(BN_new()), r(BN_new());
    if (!p || !one || !d || !t || !y || !y2 || !u || !v || !w || !e || !r) return false;

    // p = 2^255 − 19
    if (!BN_lshift(p.get(), p.get(), 255) || !BN_sub_word(p.get(), 19)) return false;
    // d = −121665 · 121666⁻¹ mod p
    if (!BN_mod_inverse(d.get(), d.get(), p.get(), c)) return false;
    if (!BN_mod_mul(d.get(), d.get(), t.get(), p.get(), c)) return false;
    // p − d is the negation modulo p, which supplies the minus sign of d.
    if (!BN_mod_sub(d.get(), p.get(), d.get(), p.get(), c)) return false;

    KeyBytes y_bytes = key;
    // The bytes are little-endian, so byte 31 is the most significant and 0x7F keeps its lower
    // seven bits.
    y_bytes[31] &= 0x7F;  // the top bit is the sign of x
    if (!BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), y.get())) return false;
    // Brings y below p, as the modular steps expect: p + 1 becomes 1.
    if (!BN_nnmod(y.get(), y.get(), p.get(), c)) return false;

    if (!BN_mod_sqr(y2.get(), y.get(), p.get(), c)) return false;
    if (!BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), c)) return false;
    if (!BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), c)) return false;
    if (!BN_mod_add(v.get(), v.get(), one.get(), p.get(), c)) return false;
    if (!BN_mod_inverse(v.get(), v.get(), p.get(), c)) return false;
    if (!BN_mod_mul(w.get(), u.get(), v.get(), p.get(), c)) return false;
    // Needs its own answer: for y = 1 the numerator is 0, and 0 raised to the exponent below is 0,
    // not 1.
    if (BN_is_zero(w.get())) return true;

    // p is odd, so p − 1 is even and the one-bit shift halves it exactly.
    if (!BN_sub(e.get(), p.get(), one.get()) || !BN_rshift1(e.get(), e.get())) return false;
    if (!BN_mod_exp(r.get(), w.get(), e.get(), p.get(), c)) return false;
    return BN_is_one(r.get());
}

}  // namespace

bool is_curve_point(const KeyBytes& key) {
    bool point = x_squared_is_square(key);
    ERR_clear_error();
    return point;
}

bool verify(const KeyBytes& key, std::string_view signature, std::string_view message) {
    if (signature.size() != 64) return false;
    Owned<EVP_PKEY, EVP_PKEY_free> pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
    // The digest is null because Ed25519 does its own hashing. Results are compared with 1 since
    // OpenSSL can also return negative values on errors, which would count as true.
    bool valid = pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
                 EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                  reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    ERR_clear_error();
    return valid;
}

}  // namespace tavrin::ed25519
