// This seat's TLS client credential as read from the local store: both files or neither, each
// read within its limit, the key kept from others, the pair checked before anything is sent.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "../support/os_errors.h"
#include "../support/program_texts.h"
#include "../support/seat_credentials.h"
#include "../support/temp_dir.h"
#include "core/path_text.h"
#include "introductions/seat_credential.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::certificate_pem;
using testing::code_diagnostic;
using testing::make_test_key;
using testing::pkcs8_pem;

// Made once: key generation is the slow part.
struct Material {
    // Members are initialised in the order of declaration, so the keys must stay above the two
    // texts below, which are made from seat and ca.
    testing::TestKey ca = make_test_key("EC"), intermediate = make_test_key("EC"), seat = make_test_key("EC"),
                     ed_seat = make_test_key("ED25519"), other = make_test_key("EC");
    // The arguments are the subject's key and name, then the issuer's key and name: here ca signs
    // for the seat.
    std::string seat_cert = certificate_pem(seat.get(), "seat-a", ca.get(), "client CA");
    std::string seat_key = pkcs8_pem(seat.get());
};
// The static is built on the first call and lives until the program ends, so references to it stay
// valid, and cases() and the test body see the same keys.
const Material& material() {
    static const Material m;
    return m;
}

// Must name the folder that LocalStore uses below local_app_data: cases put odd files here, and
// the expected error path is built from it.
fs::path store_of(const fs::path& local_app_data) { return local_app_data / "Tavrin"; }

// texts decides which branch the test takes: when it is set, code and file are ignored; when it is
// empty, they make up the expected error.
struct CredentialCase {
    std::string name;
    // Runs within the test, after cases() has returned, so the lambdas must hold their data by
    // value.
    std::function<void(const fs::path& local_app_data)> prepare;
    // The credential's two texts when it is read; otherwise the error's code and the name of the
    // file after it (the path is the store's), or a whole diagnostic.
    std::optional<std::pair<std::string, std::string>> texts;
    std::string code;
    // Appended directly to the store's path, so it can carry more than a name, as "seat-key.pem:"
    // followed by the system's error text does.
    std::string file;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// bytes.
void PrintTo(const CredentialCase& c, std::ostream* os) { *os << c.name; }

void write_pair(const fs::path& local_app_data, const std::string& certificate, const std::string& key) {
    testing::write_seat_credential(local_app_data, certificate, key);
}

// The given texts must come back byte for byte; code and file stay empty because the success
// branch does not look at them.
CredentialCase reads(std::string name, std::function<void(const fs::path&)> prepare, std::string certificate,
                     std::string key) {
    return {std::move(name), std::move(prepare), std::pair{std::move(certificate), std::move(key)}, "", ""};
}
// The nullopt is what sends the test down its error branch.
CredentialCase refuses(std::string name, std::function<void(const fs::path&)> prepare, std::string code,
                       std::string file) {
    return {std::move(name), std::move(prepare), std::nullopt, std::move(code), std::move(file)};
}

std::vector<CredentialCase> cases() {
    const Material& m = material();
    // The seat's certificate comes first and the intermediate that signed it second. The private
    // key has to fit the first one, so the intermediate's own key is a mismatch.
    const std::string chain =
        certificate_pem(m.seat.get(), "seat-a", m.intermediate.get(), "intermediate") +
        certificate_pem(m.intermediate.get(), "intermediate", m.ca.get(), "client CA");
    const std::string ed_cert = certificate_pem(m.ed_seat.get(), "seat-a", m.ca.get(), "client CA");
    const std::string ed_key = pkcs8_pem(m.ed_seat.get());
    // Both marker lines are right and "*" is outside the base64 alphabet, so the body alone is at
    // fault.
    const std::string pem_body_broken = "-----BEGIN CERTIFICATE-----\nnot*base64\n-----END CERTIFICATE-----\n";
    testing::TestKey rsa = make_test_key("RSA"), p384 = make_test_key("EC", "P-384");
    // Issued for the RSA key itself, as the P-384 one is for its key, so the pair matches and the
    // refusal comes from the key's type, not from a mismatch.
    const std::string rsa_cert = certificate_pem(rsa.get(), "seat-a", m.ca.get(), "client CA");
    const std::string rsa_key = pkcs8_pem(rsa.get());
    const std::string p384_cert = certificate_pem(p384.get(), "seat-a", m.ca.get(), "client CA");
    const std::string p384_key = pkcs8_pem(p384.get());
    // This is the right key for cert, so its encryption is the sole difference from the accepted
    // pair. The traditional form below differs in the same single way.
    const std::string encrypted_key = pkcs8_pem(m.seat.get(), "passphrase");
    const std::string traditional_key = testing::traditional_pem(m.seat.get());
    // Well formed and of an accepted type: alone it fails as a mismatch, and appended to the right
    // key it makes a file with two keys.
    const std::string other_key = pkcs8_pem(m.other.get());
    // Local copies, because a [=] lambda that named m would capture a copy of the whole Material
    // instead of one string.
    const std::string cert = m.seat_cert, key = m.seat_key;

    // Refusals start from a good pair and spoil one thing, so the expected code points at one
    // rule. Cutting 30 characters removes the whole END line, which is 25 characters and a line
    // feed. Adding 64 * 1024 line feeds to a good text makes a file of more than 65536 bytes whose
    // PEM block is still intact, so size is the reason for the refusal.
    std::vector<CredentialCase> all = {
        reads("EcdsaP256", [=](auto d) { write_pair(d, cert, key); }, cert, key),
        reads("Ed25519", [=](auto d) { write_pair(d, ed_cert, ed_key); }, ed_cert, ed_key),
        reads("ChainWithIntermediate", [=](auto d) { write_pair(d, chain, key); }, chain, key),
        reads("CommentLinesAroundBlocks", [=](auto d) { write_pair(d, "subject=seat-a\n" + cert, "a key\n" + key); },
              "subject=seat-a\n" + cert, "a key\n" + key),
        refuses("KeyWithoutCertificate", [=](auto d) { write_pair(d, "", key); }, "LOCAL_SEAT_CERTIFICATE_MISSING",
                "seat-cert.pem"),
        refuses("CertificateWithoutKey", [=](auto d) { write_pair(d, cert, ""); }, "LOCAL_SEAT_KEY_MISSING",
                "seat-key.pem"),
        refuses("CertificateNotPem", [=](auto d) { write_pair(d, "seat-a", key); }, "LOCAL_SEAT_CERTIFICATE_INVALID",
                "seat-cert.pem"),
        refuses("CertificateEmpty", [=](auto d) { write_pair(d, "\n", key); }, "LOCAL_SEAT_CERTIFICATE_INVALID",
                "seat-cert.pem"),
        refuses("CertificateBase64Broken", [=](auto d) { write_pair(d, pem_body_broken, key); },
                "LOCAL_SEAT_CERTIFICATE_INVALID", "seat-cert.pem"),
        refuses("CertificateCutShort", [=](auto d) { write_pair(d, cert.substr(0, cert.size() - 30), key); },
                "LOCAL_SEAT_CERTIFICATE_INVALID", "seat-cert.pem"),
        refuses("KeyInTheCertificateFile", [=](auto d) { write_pair(d, cert + key, key); },
                "LOCAL_SEAT_CERTIFICATE_INVALID", "seat-cert.pem"),
        refuses("KeyNotPem", [=](auto d) { write_pair(d, cert, "secret"); }, "LOCAL_SEAT_KEY_INVALID", "seat-key.pem"),
        refuses("KeyIsACertificate", [=](auto d) { write_pair(d, cert, cert); }, "LOCAL_SEAT_KEY_INVALID",
                "seat-key.pem"),
        refuses("TwoKeys", [=](auto d) { write_pair(d, cert, key + other_key); }, "LOCAL_SEAT_KEY_INVALID",
                "seat-key.pem"),
        refuses("KeyEncrypted", [=](auto d) { write_pair(d, cert, encrypted_key); }, "LOCAL_SEAT_KEY_INVALID",
                "seat-key.pem"),
        refuses("KeyNotPkcs8", [=](auto d) { write_pair(d, cert, traditional_key); }, "LOCAL_SEAT_KEY_INVALID",
                "seat-key.pem"),
        refuses("KeyRsa", [=](auto d) { write_pair(d, rsa_cert, rsa_key); }, "LOCAL_SEAT_KEY_TYPE_UNSUPPORTED",
                "seat-key.pem"),
        refuses("KeyOnP384", [=](auto d) { write_pair(d, p384_cert, p384_key); }, "LOCAL_SEAT_KEY_TYPE_UNSUPPORTED",
                "seat-key.pem"),
        refuses("KeyOfAnotherCertificate", [=](auto d) { write_pair(d, cert, other_key); }, "LOCAL_SEAT_KEY_MISMATCH",
                "seat-key.pem"),
        // The intermediate's key with a chain whose first certificate is the seat's.
        refuses("KeyOfTheIntermediate", [=](auto d) { write_pair(d, chain, pkcs8_pem(material().intermediate.get())); },
                "LOCAL_SEAT_KEY_MISMATCH", "seat-key.pem"),
        refuses("CertificateTooLarge", [=](auto d) { write_pair(d, cert + std::string(64 * 1024, '\n'), key); },
                "LOCAL_SEAT_CERTIFICATE_FILE_TOO_LARGE", "seat-cert.pem"),
        refuses("KeyTooLarge", [=](auto d) { write_pair(d, cert, key + std::string(64 * 1024, '\n')); },
                "LOCAL_SEAT_KEY_FILE_TOO_LARGE", "seat-key.pem"),
        refuses("KeyIsAFolder",
                [=](auto d) {
                    // Leaves the key's name free, since a folder cannot be created where a file
                    // already stands.
                    write_pair(d, cert, "");
                    fs::create_directory(store_of(d) / "seat-key.pem");
                },
                "LOCAL_SEAT_KEY_UNREADABLE", "seat-key.pem:" + testing::folder_read_as_file_text()),
    };
#ifndef _WIN32
    // The key file's mode: the owner's bits are the owner's business; any bit for the group or
    // others refuses it, even one that gives no reading. A FIFO is never opened for a wait.
    auto with_mode = [=](mode_t mode) {
        return [=](const fs::path& d) {
            // The file must exist before chmod, which then sets the mode exactly, whatever the
            // umask took away at creation.
            write_pair(d, cert, key);
            ::chmod((store_of(d) / "seat-key.pem").c_str(), mode);
        };
    };
    // 0400 & 077 is 0, so nobody else has access; the owner's missing write bit does not matter
    // for reading.
    all.push_back(reads("KeyReadOnlyForTheOwner", with_mode(0400), cert, key));
    all.push_back(reads("KeyOwnerAll", with_mode(0700), cert, key));
    // 0640 & 077 is 040, the group's read bit.
    all.push_back(refuses("KeyReadableByGroup", with_mode(0640), "LOCAL_SEAT_KEY_FILE_OPEN_TO_OTHERS", "seat-key.pem"));
    all.push_back(refuses("KeyReadableByOthers", with_mode(0604), "LOCAL_SEAT_KEY_FILE_OPEN_TO_OTHERS", "seat-key.pem"));
    all.push_back(refuses("KeyGroupExecuteOnly", with_mode(0610), "LOCAL_SEAT_KEY_FILE_OPEN_TO_OTHERS", "seat-key.pem"));
    // 0602 & 077 is 02: others could change the key without being able to read it.
    all.push_back(refuses("KeyOthersWriteOnly", with_mode(0602), "LOCAL_SEAT_KEY_FILE_OPEN_TO_OTHERS", "seat-key.pem"));
    all.push_back(refuses("KeyIsAFifo",
                          [=](const fs::path& d) {
                              // The name is left free for mkfifo. Its mode 0600 has no bits for
                              // others, so the refusal is for the file's kind and not for its
                              // mode.
                              write_pair(d, cert, "");
                              ::mkfifo((store_of(d) / "seat-key.pem").c_str(), 0600);
                          },
                          "LOCAL_SEAT_KEY_FILE_NOT_REGULAR", "seat-key.pem"));
    all.push_back(refuses("KeyLinkToNothing",
                          [=](const fs::path& d) {
                              write_pair(d, cert, "");
                              // The link's target is never created. The name itself exists in the
                              // folder, so the result is UNREADABLE with the system's text, not
                              // MISSING as when there is no entry at all.
                              fs::create_symlink(d / "nowhere", store_of(d) / "seat-key.pem");
                          },
                          "LOCAL_SEAT_KEY_UNREADABLE", "seat-key.pem:" + testing::file_not_found_text()));
#endif
    return all;
}

class SeatCredentialFiles : public ::testing::TestWithParam<CredentialCase> {
protected:
    // Declared before settings_, whose initialiser reads its path. GoogleTest makes a new fixture
    // for each case, so no case sees another's files.
    testing::TempDir dir_;
    Settings settings_{.local_app_data = dir_.path()};
};

TEST_P(SeatCredentialFiles, ReadsThePairOrNamesTheFileAtFault) {
    const auto& c = GetParam();
    c.prepare(dir_.path());
    // The temporary store lives to the end of this statement, long enough for the read.
    auto credential = read_seat_credential(*LocalStore::open(settings_));
    if (c.texts) {
        ASSERT_TRUE(credential) << credential.error().diagnostic();
        // Success has two layers: the result without an error can still hold an empty optional,
        // which means that there is no credential.
        ASSERT_TRUE(credential->has_value());
        EXPECT_EQ((*credential)->certificate_chain_pem, c.texts->first);
        EXPECT_EQ((*credential)->private_key_pem.view(), c.texts->second);
        return;
    }
    ASSERT_FALSE(credential);
    // Joining with an empty path ends the text in a separator, so the file's name can follow it
    // directly.
    const std::string path = path_text(store_of(dir_.path()) / "");
    // As every code is shown: escaped (a Windows path's \ doubled).
    EXPECT_EQ(credential.error().diagnostic(), code_diagnostic(escape_debug(c.code + ":" + path + c.file)));
    // Not a line of the key, whatever went wrong.
    const std::string key_line = material().seat_key.substr(material().seat_key.find('\n') + 1, 40);
    // The searched text is the first 40 characters after the BEGIN line, which is skipped because
    // it is the same for other keys.
    EXPECT_EQ(credential.error().diagnostic().find(key_line), std::string::npos);
}

// The case names become parts of test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(SeatCredential, SeatCredentialFiles, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Nothing is written before the read. Having neither file is a normal state and gives success with
// an empty optional, whereas having one of the two is an error.
TEST(SeatCredential, NeitherFileMeansNoCredential) {
    testing::TempDir dir;
    const Settings settings{.local_app_data = dir.path()};
    auto credential = read_seat_credential(*LocalStore::open(settings));
    ASSERT_TRUE(credential) << credential.error().diagnostic();
    EXPECT_FALSE(credential->has_value());
}

}  // namespace
}  // namespace tavrin
