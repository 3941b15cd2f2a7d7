#pragma once
// Test helper: keys and certificates made with OpenSSL, as the PEM texts a seat's credential files
// hold, and a writer of those files into a test's local store.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/releaser.h"

namespace tavrin::testing {

using TestKey = Owned<EVP_PKEY, EVP_PKEY_free>;

// "EC" with a curve ("P-256", "P-384"), "ED25519", or "RSA" (1024 bits: only refused, so quick).
inline TestKey make_test_key(const std::string& type, const std::string& curve = "P-256") {
    EVP_PKEY* key = nullptr;
    if (type == "EC") key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve.c_str());
    else if (type == "RSA") key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
    else key = EVP_PKEY_Q_keygen(nullptr, nullptr, type.c_str());
    if (!key) throw std::runtime_error("key generation failed: " + type);
    return TestKey(key);
}

inline std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// The key as PKCS#8 PEM ("PRIVATE KEY"); with a passphrase, encrypted ("ENCRYPTED PRIVATE KEY").
inline std::string pkcs8_pem(EVP_PKEY* key, const std::string& passphrase = "") {
    Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
    const bool ok = passphrase.empty()
                        ? PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1
                        : PEM_write_bio_PKCS8PrivateKey(bio.get(), key, EVP_aes_256_cbc(), passphrase.data(),
                                                        static_cast<int>(passphrase.size()), nullptr, nullptr) == 1;
    if (!ok) throw std::runtime_error("PKCS#8 encoding failed");
    return bio_text(bio.get());
}

// The key in its algorithm's own older form ("EC PRIVATE KEY"), not PKCS#8.
inline std::string traditional_pem(EVP_PKEY* key) {
    Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("traditional encoding failed");
    return bio_text(bio.get());
}

// A certificate for `subject_key` named CN=`subject`, signed by `issuer_key` as CN=`issuer`.
inline std::string certificate_pem(EVP_PKEY* subject_key, const std::string& subject, EVP_PKEY* issuer_key,
                                   const std::string& issuer) {
    Owned<X509, X509_free> cert(X509_new());
    X509_set_version(cert.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -300);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    auto name = [](const std::string& cn) {
        X509_NAME* n = X509_NAME_new();
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                   -1, 0);
        return Owned<X509_NAME, X509_NAME_free>(n);
    };
    X509_set_subject_name(cert.get(), name(subject).get());
    X509_set_issuer_name(cert.get(), name(issuer).get());
    X509_set_pubkey(cert.get(), subject_key);
    const EVP_MD* digest = EVP_PKEY_is_a(issuer_key, "ED25519") ? nullptr : EVP_sha256();
    if (X509_sign(cert.get(), issuer_key, digest) == 0) throw std::runtime_error("signing failed");
    Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert.get());
    return bio_text(bio.get());
}

// Writes seat-cert.pem and seat-key.pem under LOCALAPPDATA/Tavrin (an empty text: no such file);
// the key file readable by its owner alone, as enrolment leaves it.
inline void write_seat_credential(const std::filesystem::path& local_app_data, const std::string& certificate,
                                  const std::string& key) {
    const std::filesystem::path store = local_app_data / "Tavrin";
    std::filesystem::create_directories(store);
    if (!certificate.empty()) std::ofstream(store / "seat-cert.pem", std::ios::binary) << certificate;
    if (!key.empty()) {
        std::ofstream(store / "seat-key.pem", std::ios::binary) << key;
        std::filesystem::permissions(store / "seat-key.pem",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

}  // namespace tavrin::testing
