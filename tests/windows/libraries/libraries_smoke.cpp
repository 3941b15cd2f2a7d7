// One call into each library of the Windows prefix, to show that each links statically and works
// when run under Windows (or wine).
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <opus.h>
#include <qrcodegen.hpp>
#include <sodium.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Takes two digits at a time, so "d75a" becomes the bytes 0xd7 and 0x5a. A leftover odd digit is
// dropped without notice, and a pair such as "zz" makes std::stoi throw, which would end the
// program while the constants below are being initialised, before any test runs.
Bytes from_hex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// RFC 8032, section 7.1, test 1 (empty message).
const Bytes ed25519_public_key =
    from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
// The two literals join into 128 digits, the 64 bytes of an Ed25519 signature.
const Bytes ed25519_signature = from_hex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b4"
    "6bd25bf5f0595bbe24655141438e7a100b");

// Gives 1 for a valid signature, 0 for one that does not match, and -1 when setup fails, so the
// flipped-bit test cannot pass merely because a key or context was not made.
int ed25519_verify(const Bytes& signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, ed25519_public_key.data(),
                                    ed25519_public_key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest stays null because Ed25519 does its own hashing; OpenSSL refuses an explicit one
    // here.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return -1;
    // The message has length 0; this byte only provides a real address to pass.
    const unsigned char empty = 0;
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), &empty, 0);
}

TEST(OpenSsl, VerifiesAnEd25519SignatureAndRejectsAFlippedBit) {
    EXPECT_EQ(ed25519_verify(ed25519_signature), 1);
    Bytes flipped = ed25519_signature;
    // Turns byte 10 from 0xe2 into 0xe3 and leaves the length right, so the refusal comes from the
    // check itself.
    flipped[10] ^= 0x01;
    EXPECT_EQ(ed25519_verify(flipped), 0);
}

TEST(Opus, EncodesAndDecodesATwentyMillisecondFrame) {
    // 960 samples at 48000 a second last 20 ms, a frame length Opus accepts.
    constexpr int rate = 48000, samples = 960;
    int error = 0;
    std::unique_ptr<OpusEncoder, decltype(&opus_encoder_destroy)> encoder(
        opus_encoder_create(rate, 1, OPUS_APPLICATION_VOIP, &error), opus_encoder_destroy);
    ASSERT_EQ(error, OPUS_OK);
    std::unique_ptr<OpusDecoder, decltype(&opus_decoder_destroy)> decoder(
        opus_decoder_create(rate, 1, &error), opus_decoder_destroy);
    ASSERT_EQ(error, OPUS_OK);
    std::array<opus_int16, samples> tone{};
    for (int i = 0; i < samples; ++i)
        tone[i] = static_cast<opus_int16>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / rate));
    std::array<unsigned char, 1500> packet{};
    const opus_int32 length = opus_encode(encoder.get(), tone.data(), samples, packet.data(), packet.size());
    // A negative length is an Opus error code.
    ASSERT_GT(length, 0);
    std::array<opus_int16, samples> decoded{};
    // Only the sample count is compared, since Opus is lossy and the samples do not come back
    // identical.
    EXPECT_EQ(opus_decode(decoder.get(), packet.data(), length, decoded.data(), samples, 0), samples);
}

TEST(Sodium, StrictBase64AcceptsCanonicalAndRejectsLeftoverBits) {
    // sodium_init gives 0 the first time and 1 when already initialised; only a negative value is
    // a failure.
    ASSERT_GE(sodium_init(), 0);
    struct Case {
        const char* text;
        int result;
    };
    // Q is 010000 and R is 010001. One byte needs eight of the twelve bits, so "QQ==" leaves 0000
    // over and "QR==" leaves 0001, which is refused. "QQ" lacks the padding this variant demands.
    for (const Case& c : {Case{"QQ==", 0}, Case{"QR==", -1}, Case{"QQ", -1}}) {
        std::array<unsigned char, 4> out{};
        std::size_t length = 0;
        EXPECT_EQ(sodium_base642bin(out.data(), out.size(), c.text, std::strlen(c.text), nullptr, &length,
                                    nullptr, sodium_base64_VARIANT_ORIGINAL),
                  c.result)
            << c.text;
    }
}

TEST(Jpeg, CompressesAndDecompressesInMemory) {
    constexpr int width = 32, height = 16;
    std::vector<unsigned char> pixels(width * height);
    // The cast wraps at 256: pixel 37 is 259, stored as 3.
    for (int i = 0; i < width * height; ++i) pixels[i] = static_cast<unsigned char>(i * 7);

    jpeg_error_mgr errors{};
    jpeg_compress_struct compress{};
    // Set before the create call, which may already report errors through it. The standard handler
    // exits the process on a fatal error.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* encoded = nullptr;
    unsigned long encoded_size = 0;
    // Starting from a null buffer, the library allocates one itself and stores its address and
    // size by the time compression finishes.
    jpeg_mem_dest(&compress, &encoded, &encoded_size);
    compress.image_width = width;
    compress.image_height = height;
    compress.input_components = 1;
    compress.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&compress);
    jpeg_start_compress(&compress, TRUE);
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW row = &pixels[compress.next_scanline * width];
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    // Destroying the compressor does not release the output buffer. It must also outlive the
    // decompressor, which reads from it in place.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(encoded, std::free);

    jpeg_decompress_struct decompress{};
    decompress.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, encoded, encoded_size);
    ASSERT_EQ(jpeg_read_header(&decompress, TRUE), JPEG_HEADER_OK);
    // Must come after the header is read, which sets the default, and before decompression starts.
    // Grey then expands to three bytes a pixel, hence the row of 96 bytes.
    decompress.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompress);
    EXPECT_EQ(decompress.output_width, static_cast<JDIMENSION>(width));
    EXPECT_EQ(decompress.output_height, static_cast<JDIMENSION>(height));
    std::vector<unsigned char> row(width * 3);
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW out = row.data();
        jpeg_read_scanlines(&decompress, &out, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
}

TEST(Curl, IsBuiltWithOpenSslAndHttpOnly) {
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    const std::string version = curl_version();
    std::printf("curl: %s\n", version.c_str());
    EXPECT_THAT(version, ::testing::HasSubstr("OpenSSL/3."));
    EXPECT_THAT(version, ::testing::Not(::testing::HasSubstr("Schannel")));
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    std::vector<std::string> protocols;
    for (const char* const* p = info->protocols; *p; ++p) protocols.emplace_back(*p);
    // Matches the whole list in any order, so one additional protocol fails the test.
    EXPECT_THAT(protocols, ::testing::UnorderedElementsAre("http", "https"));
    curl_global_cleanup();
}

TEST(QrCodeGen, EncodesTheSmallestSymbol) {
    const auto code = qrcodegen::QrCode::encodeText("HELLO", qrcodegen::QrCode::Ecc::MEDIUM);
    // 21 modules a side is QR version 1.
    EXPECT_EQ(code.getSize(), 21);
}

TEST(Json, ParsesAndDumps) {
    EXPECT_EQ(nlohmann::json::parse(R"({"a": [1, 2]})").dump(), R"({"a":[1,2]})");
}

TEST(Asio, RunsATimer) {
    asio::io_context context;
    asio::steady_timer timer(context, std::chrono::milliseconds(1));
    bool fired = false;
    timer.async_wait([&](const asio::error_code& error) { fired = !error; });
    // Runs the handler on this thread and returns once no work is left, so fired is settled before
    // it is checked.
    context.run();
    EXPECT_TRUE(fired);
}

}  // namespace
