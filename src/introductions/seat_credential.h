#pragma once
// This seat's TLS client credential: the certificate by which the introduction service knows the
// seat, and its private key, in the local store beside seat.json (LocalStore names the files).
// Both files or neither: without them the request goes without a client certificate and the
// service decides. Every failure here happens before anything goes on the network, and no error
// text ever holds a byte of the key.

#include <optional>
#include <string>
#include <string_view>

#include "core/bounded_file.h"
#include "core/error.h"
#include "core/secret_bytes.h"
#include "introductions/https_poster.h"
#include "introductions/local_store.h"

namespace tavrin {

// A certificate chain or a key is a few kilobytes; nothing valid comes near this.
inline constexpr ReadLimit seat_certificate_limit{std::size_t{64} * 1024, "LOCAL_SEAT_CERTIFICATE_FILE_TOO_LARGE",
                                                  "LOCAL_SEAT_CERTIFICATE_FILE_NOT_REGULAR"};
inline constexpr ReadLimit seat_key_limit{std::size_t{64} * 1024, "LOCAL_SEAT_KEY_FILE_TOO_LARGE",
                                          "LOCAL_SEAT_KEY_FILE_NOT_REGULAR"};

struct SeatCredential {
    std::string certificate_chain_pem;  // the seat's certificate, then any intermediates
    SecretBytes private_key_pem;        // wiped when the credential goes

    ClientCredential for_exchange() const { return {certificate_chain_pem, private_key_pem.view()}; }
};

// Reads and checks both files. Neither there: no credential. Otherwise the first failure, as the
// code, a colon and the path of the file it concerns:
//   "LOCAL_SEAT_CERTIFICATE_MISSING", "LOCAL_SEAT_KEY_MISSING"  the other file is there, this not
//   "LOCAL_SEAT_KEY_FILE_OPEN_TO_OTHERS"  (Linux) the key file's mode lets its group or others in
//   the two limits' codes (too large, not a regular file)
//   "LOCAL_SEAT_CERTIFICATE_UNREADABLE", "LOCAL_SEAT_KEY_UNREADABLE"  the file could not be read;
//       the system's error follows the path after a further colon
//   check_seat_credential's codes: with the certificate's path for LOCAL_SEAT_CERTIFICATE_INVALID,
//       else the key's.
Result<std::optional<SeatCredential>> read_seat_credential(const LocalStore& store);

// Checks the two texts before the key is used: the certificate text holds one or more PEM
// "CERTIFICATE" blocks, each one DER certificate, the seat's own first ("LOCAL_SEAT_CERTIFICATE_INVALID");
// the key text holds exactly one PEM "PRIVATE KEY" block, an unencrypted PKCS#8 key
// ("LOCAL_SEAT_KEY_INVALID") of ECDSA on P-256 or Ed25519 ("LOCAL_SEAT_KEY_TYPE_UNSUPPORTED"),
// whose public half is the first certificate's ("LOCAL_SEAT_KEY_MISMATCH"). Text outside the
// blocks, such as a comment line, is allowed, as in any PEM file.
Result<void> check_seat_credential(std::string_view certificate_chain_pem, std::string_view private_key_pem);

}  // namespace tavrin
