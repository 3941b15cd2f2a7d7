/*
 * Reads the signed envelope, rebuilds the text its signature covers and checks it.
 * read_alm_introduction only parses, so its result proves nothing until verify_alm_introduction
 * has accepted it with a key from introduction_public_key. verify_alm_authorized_introduction adds
 * the binding to an expected seat. Verification stops at the first failed check, and to_string
 * turns that failure into diagnostic text.
 */
#include "introductions/alm_introduction.h"

#include "core/strict_json.h"
#include "core/text.h"
#include "introductions/ed25519.h"
#include "introductions/strict_base64.h"

namespace tavrin {

std::string to_string(const AlmIntroductionError& error) {
    using K = AlmIntroductionError::Kind;
    switch (error.kind) {
        // The only kind that carries an inner reason, so that reason goes into the parentheses.
        case K::Introduction: return "Introduction(" + std::string(to_string(error.inner)) + ")";
        case K::EmptyAlmIssuerId: return "EmptyAlmIssuerId";
        case K::EmptySeatEntitlementId: return "EmptySeatEntitlementId";
        case K::EmptySignature: return "EmptySignature";
        case K::SeatBindingMismatch: return "SeatBindingMismatch";
        case K::InvalidPublicKey: return "InvalidPublicKey";
        case K::InvalidSignatureEncoding: return "InvalidSignatureEncoding";
        case K::InvalidSignatureLength: return "InvalidSignatureLength";
        case K::InvalidSignature: return "InvalidSignature";
    }
    return "Unknown";
}

Result<AlmAuthorizedIntroduction> read_alm_introduction(std::string_view bytes) {
    Json document = TRY(parse_strict_json(bytes));
    // Makes sure the top level is an object before members are looked up; an array or a bare
    // string ends here.
    TRY_VOID(require_object(document, "an introduction envelope"));
    AlmAuthorizedIntroduction envelope;
    const Json* introduction = TRY(require_member_object(document, "introduction"));
    envelope.introduction = TRY(read_secure_introduction(*introduction));
    envelope.alm_issuer_id = TRY(require_string(document, "alm_issuer_id"));
    envelope.seat_entitlement_id = TRY(require_string(document, "seat_entitlement_id"));
    envelope.signature_b64 = TRY(require_string(document, "signature_b64"));
    return envelope;
}

// Rebuilt from the parsed fields, so spacing and member order in the received file do not matter.
// The order and compact form here must stay as they are, or existing signatures stop verifying.
// With issuer "a" and entitlement "b" the text ends in
// ,"alm_issuer_id":"a","seat_entitlement_id":"b"}. The signature itself is left out, since it
// cannot cover itself.
std::string signed_payload(const AlmAuthorizedIntroduction& envelope) {
    std::string out;
    out += '{';
    append_compact_string(out, "introduction");
    out += ':';
    append_compact(out, envelope.introduction);
    out += ',';
    append_compact_string(out, "alm_issuer_id");
    out += ':';
    append_compact_string(out, envelope.alm_issuer_id);
    out += ',';
    append_compact_string(out, "seat_entitlement_id");
    out += ':';
    append_compact_string(out, envelope.seat_entitlement_id);
    out += '}';
    return out;
}

Result<PublicKey> introduction_public_key(std::string_view base64) {
    auto decoded = decode_strict_base64(base64);
    if (!decoded)
        return fail(Error::component("base64 error: the introduction public key is not valid standard base64"));
    // Must come before the copy below: the array holds 32 bytes, and a longer text would run past
    // its end.
    if (decoded->size() != PublicKey{}.size()) return fail_code("INTRODUCTION_PUBLIC_KEY_LENGTH_INVALID");
    PublicKey key;
    std::copy(decoded->begin(), decoded->end(), key.begin());
    return key;
}

std::expected<void, AlmIntroductionError> verify_alm_introduction(const AlmAuthorizedIntroduction& envelope,
                                                                  std::uint64_t now, const PublicKey& key) {
    using K = AlmIntroductionError::Kind;
    auto failed = [](K kind) { return std::unexpected(AlmIntroductionError{kind}); };

    // The introduction's own rules and time are checked first, so an expired one with a bad
    // signature is reported as Introduction(Expired).
    if (auto valid = validate_secure_introduction(envelope.introduction, now); !valid)
        return std::unexpected(AlmIntroductionError{K::Introduction, valid.error()});
    if (is_blank(envelope.alm_issuer_id)) return failed(K::EmptyAlmIssuerId);
    if (is_blank(envelope.seat_entitlement_id)) return failed(K::EmptySeatEntitlementId);
    if (is_blank(envelope.signature_b64)) return failed(K::EmptySignature);
    // Tested apart from the signature, so a bad key is reported as InvalidPublicKey and not as a
    // signature mismatch.
    if (!ed25519::is_curve_point(key)) return failed(K::InvalidPublicKey);
    auto signature = decode_strict_base64(envelope.signature_b64);  // exactly as stored, not trimmed
    if (!signature) return failed(K::InvalidSignatureEncoding);
    // An Ed25519 signature is 64 bytes: 32 for R and 32 for S.
    if (signature->size() != 64) return failed(K::InvalidSignatureLength);
    if (!ed25519::verify(key, *signature, signed_payload(envelope))) return failed(K::InvalidSignature);
    return {};
}

std::expected<void, AlmIntroductionError> verify_alm_authorized_introduction(const AlmAuthorizedIntroduction& envelope,
                                                                             std::string_view expected_seat_id,
                                                                             std::uint64_t now, const PublicKey& key) {
    // The seat is compared only after the signature holds, because until then from_seat_id is just
    // a claim in the file.
    if (auto verified = verify_alm_introduction(envelope, now, key); !verified) return verified;
    if (envelope.introduction.from_seat_id != expected_seat_id)
        return std::unexpected(AlmIntroductionError{AlmIntroductionError::Kind::SeatBindingMismatch});
    return {};
}

}  // namespace tavrin
