#pragma once
// The authority-signed envelope around an introduction, and its Ed25519 verification.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/error.h"
#include "introductions/secure_introduction.h"

namespace tavrin {

// The envelope: an introduction, the issuing authority's id and the seat's entitlement id, with the
// authority's Ed25519 signature over all three (signed_payload below).
struct AlmAuthorizedIntroduction {
    SecureIntroduction introduction;
    std::string alm_issuer_id;
    std::string seat_entitlement_id;
    std::string signature_b64;
};

struct AlmIntroductionError {
    enum class Kind {
        Introduction,
        EmptyAlmIssuerId,
        EmptySeatEntitlementId,
        EmptySignature,
        SeatBindingMismatch,
        InvalidPublicKey,
        InvalidSignatureEncoding,
        InvalidSignatureLength,
        InvalidSignature,
    };
    Kind kind;
    SecureIntroductionError inner = SecureIntroductionError::WrongSchema;  // meaningful for Introduction
};

// The diagnostic text, e.g. "Introduction(Expired)" or "InvalidSignature".
std::string to_string(const AlmIntroductionError& error);

using PublicKey = std::array<unsigned char, 32>;

// Reads an envelope from the exact bytes of a file or a response (strict JSON reading).
Result<AlmAuthorizedIntroduction> read_alm_introduction(std::string_view bytes);

// The bytes the authority signs: {"introduction":<compact>,"alm_issuer_id":"..","seat_entitlement_id":".."}
std::string signed_payload(const AlmAuthorizedIntroduction& envelope);

// The authority's key from its setting's text: the base64 decoder's error, or
// "INTRODUCTION_PUBLIC_KEY_LENGTH_INVALID" unless it decodes to exactly 32 bytes.
Result<PublicKey> introduction_public_key(std::string_view base64);

[[nodiscard]] std::expected<void, AlmIntroductionError> verify_alm_introduction(
    const AlmAuthorizedIntroduction& envelope, std::uint64_t now, const PublicKey& key);

[[nodiscard]] std::expected<void, AlmIntroductionError> verify_alm_authorized_introduction(
    const AlmAuthorizedIntroduction& envelope, std::string_view expected_seat_id, std::uint64_t now,
    const PublicKey& key);

}  // namespace tavrin
