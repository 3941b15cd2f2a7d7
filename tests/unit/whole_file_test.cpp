// The temporary file beside a file being written whole: where it lies and how it is named.
// (Writing itself is tested through its users: the store's files and the signal files.)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/path_text.h"
#include "core/whole_file.h"

namespace tavrin {
namespace {

struct SiblingCase {
    std::string name;
    std::string path;  // UTF-8, '/' between the parts
    std::uint64_t tag;
    std::string sibling;
};

void PrintTo(const SiblingCase& c, std::ostream* os) { *os << c.name; }

class TemporarySibling : public ::testing::TestWithParam<SiblingCase> {};

// In the same folder (a rename or link never crosses file systems), hidden by its leading dot and
// ending in neither ".json" nor ".svg", so that no reader of the store takes it for a record.
TEST_P(TemporarySibling, LiesBesideTheFileUnderADotName) {
    const auto& c = GetParam();
    EXPECT_EQ(temporary_sibling(path_from_text(c.path), c.tag), path_from_text(c.sibling));
}

INSTANTIATE_TEST_SUITE_P(
    WholeFile, TemporarySibling,
    ::testing::Values(
        SiblingCase{"InAFolder", "Tavrin/Contacts/contact-0a.json", 0x0123456789abcdefu,
                    "Tavrin/Contacts/.contact-0a.json.0123456789abcdef.tmp"},
        SiblingCase{"InTheCurrentFolder", "k2d-offer.json", 0, ".k2d-offer.json.0000000000000000.tmp"},
        SiblingCase{"LargestTag", "/a/b.svg", ~std::uint64_t{0}, "/a/.b.svg.ffffffffffffffff.tmp"},
        SiblingCase{"NonAsciiNames", "Donn\xC3\xA9""es/\xE2\x9C\x93.json", 0x10,
                    "Donn\xC3\xA9""es/.\xE2\x9C\x93.json.0000000000000010.tmp"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
