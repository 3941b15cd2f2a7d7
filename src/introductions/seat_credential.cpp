#include "introductions/seat_credential.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>

#include "core/path_text.h"
#include "core/releaser.h"
#include "introductions/local_files.h"

namespace tavrin {
namespace {

using Bio = Owned<BIO, BIO_free>;
using Certificate = Owned<X509, X509_free>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using KeyInfo = Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;

// One block of a PEM text: its label, its headers and its decoded bytes. Read with OpenSSL's
// secure flag, so the decoded bytes (and the lines they came from) are wiped when released.
class PemBlock {
public:
    PemBlock() = default;
    PemBlock(const PemBlock&) = delete;
    PemBlock& operator=(const PemBlock&) = delete;
    ~PemBlock() { release(); }

    enum class Outcome { Block, End, Malformed };
    // Reads the next block of `bio` in place of this one.
    Outcome read_next(BIO* bio) {
        release();
        ERR_clear_error();
        if (PEM_read_bio_ex(bio, &name_, &header_, &data_, &length_, PEM_FLAG_SECURE) == 1) return Outcome::Block;
        const bool end = ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE;
        ERR_clear_error();
        return end ? Outcome::End : Outcome::Malformed;
    }

    // The label is `label` and there are no headers (an encrypted key of the old kind has some).
    bool is_plain(const char* label) const {
        return name_ != nullptr && std::strcmp(name_, label) == 0 && header_ != nullptr && header_[0] == '\0';
    }
    const unsigned char* data() const { return data_; }
    long length() const { return length_; }

private:
    void release() {
        if (name_) OPENSSL_secure_clear_free(name_, std::strlen(name_));
        if (header_) OPENSSL_secure_clear_free(header_, std::strlen(header_));
        if (data_) OPENSSL_secure_clear_free(data_, static_cast<std::size_t>(length_));
        name_ = header_ = nullptr;
        data_ = nullptr;
        length_ = 0;
    }

    char* name_ = nullptr;
    char* header_ = nullptr;
    unsigned char* data_ = nullptr;
    long length_ = 0;
};

// A read-only memory BIO over the text, without a copy of it.
Bio bio_over(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// The first certificate of the chain, all of whose blocks must be whole DER certificates.
Result<Certificate> seat_certificate(std::string_view chain_pem) {
    Bio bio = bio_over(chain_pem);
    if (!bio) return fail_code("LOCAL_SEAT_CERTIFICATE_INVALID");
    Certificate first;
    for (PemBlock block;;) {
        const PemBlock::Outcome outcome = block.read_next(bio.get());
        if (outcome == PemBlock::Outcome::End && first) return first;
        if (outcome != PemBlock::Outcome::Block || !block.is_plain(PEM_STRING_X509))
            return fail_code("LOCAL_SEAT_CERTIFICATE_INVALID");
        const unsigned char* at = block.data();
        Certificate certificate(d2i_X509(nullptr, &at, block.length()));
        if (!certificate || at != block.data() + block.length()) return fail_code("LOCAL_SEAT_CERTIFICATE_INVALID");
        if (!first) first = std::move(certificate);
    }
}

// The one unencrypted PKCS#8 key of the text.
Result<Key> seat_key(std::string_view key_pem) {
    Bio bio = bio_over(key_pem);
    if (!bio) return fail_code("LOCAL_SEAT_KEY_INVALID");
    PemBlock block;
    if (block.read_next(bio.get()) != PemBlock::Outcome::Block || !block.is_plain(PEM_STRING_PKCS8INF))
        return fail_code("LOCAL_SEAT_KEY_INVALID");
    const unsigned char* at = block.data();
    KeyInfo info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &at, block.length()));
    if (!info || at != block.data() + block.length()) return fail_code("LOCAL_SEAT_KEY_INVALID");
    Key key(EVP_PKCS82PKEY(info.get()));
    ERR_clear_error();
    if (!key) return fail_code("LOCAL_SEAT_KEY_INVALID");
    // One key, nothing after it that could be taken for another.
    if (PemBlock rest; rest.read_next(bio.get()) != PemBlock::Outcome::End) return fail_code("LOCAL_SEAT_KEY_INVALID");
    return key;
}

bool is_supported_key(EVP_PKEY* key) {
    if (EVP_PKEY_is_a(key, "ED25519")) return true;
    if (!EVP_PKEY_is_a(key, "EC")) return false;
    char group[64] = {};
    std::size_t length = 0;
    const bool named = EVP_PKEY_get_group_name(key, group, sizeof group, &length) == 1;
    ERR_clear_error();
    return named && std::string_view(group, length) == "prime256v1";  // P-256
}

// The error of a read, as one of this file's codes with the path after a colon.
Error about_file(const Error& read_error, const std::filesystem::path& path, std::string_view unreadable_code) {
    if (read_error.kind() == Error::Kind::Code) return Error::code(read_error.text() + ":" + path_text(path));
    return Error::code(std::string(unreadable_code) + ":" + path_text(path) + ":" + read_error.diagnostic());
}

Error code_about(std::string_view code, const std::filesystem::path& path) {
    return Error::code(std::string(code) + ":" + path_text(path));
}

}  // namespace

Result<void> check_seat_credential(std::string_view certificate_chain_pem, std::string_view private_key_pem) {
    const Certificate certificate = TRY(seat_certificate(certificate_chain_pem));
    const Key key = TRY(seat_key(private_key_pem));
    if (!is_supported_key(key.get())) return fail_code("LOCAL_SEAT_KEY_TYPE_UNSUPPORTED");
    const bool matches = X509_check_private_key(certificate.get(), key.get()) == 1;
    ERR_clear_error();
    if (!matches) return fail_code("LOCAL_SEAT_KEY_MISMATCH");
    return {};
}

Result<std::optional<SeatCredential>> read_seat_credential(const LocalStore& store) {
    const std::filesystem::path certificate_path = store.seat_certificate_file();
    const std::filesystem::path key_path = store.seat_key_file();
    const bool no_certificate = is_absent(certificate_path), no_key = is_absent(key_path);
    if (no_certificate && no_key) return std::nullopt;
    if (no_certificate) return fail(code_about("LOCAL_SEAT_CERTIFICATE_MISSING", certificate_path));
    if (no_key) return fail(code_about("LOCAL_SEAT_KEY_MISSING", key_path));

    auto certificate = read_whole_file(certificate_path, seat_certificate_limit);
    if (!certificate)
        return fail(about_file(certificate.error(), certificate_path, "LOCAL_SEAT_CERTIFICATE_UNREADABLE"));
    auto key = read_bounded_secret_file(key_path, seat_key_limit, "LOCAL_SEAT_KEY_FILE_OPEN_TO_OTHERS");
    if (!key) return fail(about_file(key.error(), key_path, "LOCAL_SEAT_KEY_UNREADABLE"));
    SeatCredential credential{std::move(*certificate), std::move(*key)};

    if (auto checked = check_seat_credential(credential.certificate_chain_pem, credential.private_key_pem.view());
        !checked) {
        const bool about_certificate = checked.error().is_code("LOCAL_SEAT_CERTIFICATE_INVALID");
        return fail(code_about(checked.error().text(), about_certificate ? certificate_path : key_path));
    }
    return credential;
}

}  // namespace tavrin
