#pragma once
// Ed25519 public-key checks and signature verification (OpenSSL).

#include <array>
#include <string_view>

namespace tavrin::ed25519 {

using KeyBytes = std::array<unsigned char, 32>;

// True when the 32 bytes, read as a compressed Edwards point (y little-endian, the sign of x in
// the top bit), decompress to a point of the curve. A y at or above the field prime is taken
// modulo the prime, and x = 0 with the sign bit set is accepted.
bool is_curve_point(const KeyBytes& key);

// Plain Ed25519 verification: S must be canonical; no small-order checks on the key or on R.
bool verify(const KeyBytes& key, std::string_view signature, std::string_view message);

}  // namespace tavrin::ed25519
