// The QR symbol and SVG picture of a stored introduction.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/svg_qr_reader.h"
#include "../support/temp_dir.h"
#include "introductions/qr_svg.h"

namespace tavrin {
namespace {

// Module order in the path: rows from the top, within a row columns from the left; the border of
// four modules shifts every piece and widens the view box by eight.
TEST(QrSvg, WritesTheFiveLinesWithOnePiecePerDarkModuleRowByRow) {
    QrModules symbol{.size = 2, .dark = {false, true,   // row 0: column 1 dark
                                         true, false}};  // row 1: column 0 dark
    EXPECT_EQ(qr_svg(symbol),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\" width=\"768\" height=\"768\" "
              "shape-rendering=\"crispEdges\">\n"
              "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
              "<path d=\"M5,4h1v1h-1zM4,5h1v1h-1z\" fill=\"black\"/>\n"
              "</svg>\n");
}

TEST(QrSvg, VersionOneSymbolHasA29UnitViewBoxAndStartsAtTheTopLeftFinder) {
    auto symbol = encode_qr("seat-a");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->size, 21);
    auto svg = qr_svg(*symbol);
    EXPECT_NE(svg.find("viewBox=\"0 0 29 29\""), std::string::npos);
    EXPECT_NE(svg.find("<path d=\"M4,4h1v1h-1zM5,4h1v1h-1z"), std::string::npos);
}

struct SizeCase {
    std::string name;
    std::string text;
    int expected_size;  // 0: does not fit
};

class QrCapacity : public ::testing::TestWithParam<SizeCase> {};

// The smallest version at level M is chosen per mode; byte mode ends at 2331 bytes in version 40.
TEST_P(QrCapacity, ChoosesTheSmallestVersionOrRefuses) {
    auto symbol = encode_qr(GetParam().text);
    if (GetParam().expected_size == 0) {
        EXPECT_FALSE(symbol);
    } else {
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->size, GetParam().expected_size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QrCapacity,
    ::testing::Values(SizeCase{"Empty", "", 21},
                      // 1-M holds 34 digits, 20 alphanumeric characters, 14 bytes.
                      SizeCase{"ThirtyFourDigits", std::string(34, '7'), 21},
                      SizeCase{"ThirtyFiveDigits", std::string(35, '7'), 25},
                      SizeCase{"TwentyAlphanumeric", std::string(20, 'A'), 21},
                      SizeCase{"TwentyOneAlphanumeric", std::string(21, 'A'), 25},
                      SizeCase{"FourteenBytes", std::string(14, 'a'), 21},
                      SizeCase{"FifteenBytes", std::string(15, 'a'), 25},
                      // Past a NUL byte the text goes on: 41 bytes need version 3.
                      SizeCase{"LettersAroundANul", std::string(20, 'A') + '\0' + std::string(20, 'A'), 29},
                      SizeCase{"LargestByteText", std::string(2331, 'x'), 177},
                      SizeCase{"OneByteTooMany", std::string(2332, 'x'), 0}),
    [](const auto& info) { return info.param.name; });

class QrRoundTrip : public ::testing::TestWithParam<SizeCase> {};

// What a camera reads back from the rendered picture is exactly the text that was encoded.
TEST_P(QrRoundTrip, RenderedPictureDecodesToTheSameBytes) {
    auto symbol = encode_qr(GetParam().text);
    ASSERT_TRUE(symbol);
    const testing::TempDir dir;
    auto svg_path = dir.path() / "picture.svg";
    std::ofstream(svg_path, std::ios::binary) << qr_svg(*symbol);

    auto payloads = testing::read_qr_codes_in_svg(svg_path);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0], GetParam().text);
}

std::string envelope_like_text() {
    return R"({"introduction":{"schema":"tavrin-introduction-v1","introduction_id":"intro-1",)"
           R"("from_seat_id":"séat \"a\"","purpose":"establish-contact","issued_at_unix":1700000000,)"
           R"("expires_at_unix":1700000300,"nonce":"n"},"alm_issuer_id":"alm","seat_entitlement_id":"e",)"
           R"("signature_b64":"AAAA"})"
           "\n";
}

INSTANTIATE_TEST_SUITE_P(Payloads, QrRoundTrip,
                         ::testing::Values(SizeCase{"Envelope", envelope_like_text(), 0},
                                           SizeCase{"Digits", "0123456789", 0},
                                           SizeCase{"WithNul", std::string("{\"a\":\0\"b\"}", 10), 0},
                                           SizeCase{"LargestByteText", std::string(2331, '{'), 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
