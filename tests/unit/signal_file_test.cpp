// Signal files: the exact bytes written, and which files the reader accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "../support/os_errors.h"
#include "../support/slurp.h"
#include "../support/temp_dir.h"
#include "call/signal_file.h"

namespace tavrin {
namespace {

using webrtc::SdpType;
using webrtc::SessionDescription;

// A description and the exact file text it must produce, with indentation and line feeds included.
struct WrittenCase {
    std::string name;
    SessionDescription description;
    std::string bytes;
};

class SignalFileText : public ::testing::TestWithParam<WrittenCase> {};

// Works on the text alone, without a file; the tests on disk use the same function to know what
// should have been written.
TEST_P(SignalFileText, IsTheFixedFourLineForm) {
    auto text = signal_file_text(GetParam().description);
    // Making the text can fail, so the result is checked before it is dereferenced.
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(*text, GetParam().bytes);
}

// The form is an opening brace, two lines indented by two spaces and a closing brace with no line
// feed after it. Line ends within the SDP become the escapes \r and \n, so they never break the
// four lines. 0x7f, the slash and UTF-8 bytes are written as they are. "Unspecified" keeps its
// capital, unlike the other kinds.
INSTANTIATE_TEST_SUITE_P(
    SignalFile, SignalFileText,
    ::testing::Values(
        WrittenCase{"Offer", {SdpType::Offer, "v=0\r\ns=-\r\n"}, "{\n  \"type\": \"offer\",\n  \"sdp\": \"v=0\\r\\ns=-\\r\\n\"\n}"},
        WrittenCase{"Answer", {SdpType::Answer, ""}, "{\n  \"type\": \"answer\",\n  \"sdp\": \"\"\n}"},
        WrittenCase{"QuoteBackslashAndControls",
                    {SdpType::Pranswer, "a\"b\\c\b\t\f\x01\x1f\x7f"},
                    "{\n  \"type\": \"pranswer\",\n  \"sdp\": \"a\\\"b\\\\c\\b\\t\\f\\u0001\\u001f\x7f\"\n}"},
        WrittenCase{"NonAsciiAndSlashAsTheyAre",
                    {SdpType::Unspecified, "s=Gr\xC3\xBC\xC3\x9F/\xE2\x82\xAC"},
                    "{\n  \"type\": \"Unspecified\",\n  \"sdp\": \"s=Gr\xC3\xBC\xC3\x9F/\xE2\x82\xAC\"\n}"}),
    [](const auto& info) { return info.param.name; });

// A file's bytes and the description they hold.
struct ReadCase {
    std::string name;
    std::string bytes;
    std::optional<SessionDescription> expected;  // std::nullopt: refused
};

class SignalFileReading : public ::testing::TestWithParam<ReadCase> {};

// Reads from memory, so that refusals come from the content and not from the file system.
TEST_P(SignalFileReading, AcceptsOrRefuses) {
    const auto& c = GetParam();
    auto read = parse_signal_file(c.bytes);
    if (!c.expected) {
        ASSERT_FALSE(read) << "accepted: " << c.bytes;
        EXPECT_EQ(read.error().kind(), Error::Kind::Component);
        // The prefix is the same whether the JSON is malformed or is well formed with a wrong
        // member, such as an unknown kind.
        EXPECT_TRUE(read.error().text().starts_with("JSON error: ")) << read.error().text();
        return;
    }
    ASSERT_TRUE(read) << read.error().text();
    // Both members are compared one by one, so a failure shows which of them was read wrongly.
    EXPECT_EQ(read->type, c.expected->type);
    EXPECT_EQ(read->sdp, c.expected->sdp);
}

// Accepted are an object with its members in any order and an array of exactly two strings, the
// type first. Extra members are ignored, yet a name given twice inside one still refuses the file,
// so the strict parsing covers parts that are not used. White space may surround the value, but a
// byte order mark or a second value may not. Kinds are matched with their letter case: "offer" is
// read and "Offer" is refused.
INSTANTIATE_TEST_SUITE_P(
    SignalFile, SignalFileReading,
    ::testing::Values(
        ReadCase{"AsWritten", "{\n  \"type\": \"offer\",\n  \"sdp\": \"v=0\\r\\n\"\n}", SessionDescription{SdpType::Offer, "v=0\r\n"}},
        ReadCase{"SdpFirstAndExtraMembers", " {\"sdp\":\"x\", \"extra\": [1, {\"y\": null}], \"type\":\"answer\"}\r\n\t",
                 SessionDescription{SdpType::Answer, "x"}},
        ReadCase{"TwoElementArray", "[\"rollback\", \"\"]", SessionDescription{SdpType::Rollback, ""}},
        ReadCase{"KindTheProgramDoesNotExpect", "{\"type\":\"pranswer\",\"sdp\":\"s\"}",
                 SessionDescription{SdpType::Pranswer, "s"}},
        ReadCase{"UnspecifiedKind", "{\"type\":\"Unspecified\",\"sdp\":\"s\"}", SessionDescription{SdpType::Unspecified, "s"}},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF{\"type\":\"offer\",\"sdp\":\"s\"}", std::nullopt},
        ReadCase{"DuplicateType", "{\"type\":\"offer\",\"type\":\"answer\",\"sdp\":\"s\"}", std::nullopt},
        ReadCase{"DuplicateInIgnoredMember", "{\"type\":\"offer\",\"sdp\":\"s\",\"x\":{\"a\":1,\"a\":2}}", std::nullopt},
        ReadCase{"MissingSdp", "{\"type\":\"offer\"}", std::nullopt},
        ReadCase{"MissingType", "{\"sdp\":\"s\"}", std::nullopt},
        ReadCase{"KindInOtherCase", "{\"type\":\"Offer\",\"sdp\":\"s\"}", std::nullopt},
        ReadCase{"UnknownKind", "{\"type\":\"bye\",\"sdp\":\"s\"}", std::nullopt},
        ReadCase{"SdpNotAString", "{\"type\":\"offer\",\"sdp\":1}", std::nullopt},
        ReadCase{"TypeNotAString", "{\"type\":null,\"sdp\":\"s\"}", std::nullopt},
        ReadCase{"TrailingText", "{\"type\":\"offer\",\"sdp\":\"s\"} x", std::nullopt},
        ReadCase{"TwoValues", "{\"type\":\"offer\",\"sdp\":\"s\"}{}", std::nullopt},
        ReadCase{"ArrayOfThree", "[\"offer\",\"s\",\"t\"]", std::nullopt},
        ReadCase{"ArrayOfOne", "[\"offer\"]", std::nullopt},
        ReadCase{"ArrayWrongOrder", "[\"s\",\"offer\"]", std::nullopt},
        ReadCase{"ArrayNonString", "[\"offer\",1]", std::nullopt},
        ReadCase{"NotAnObject", "\"offer\"", std::nullopt},
        ReadCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

class SignalFileOnDisk : public ::testing::Test {
protected:
    // A new folder for each test, so the fixed file names cannot collide between tests.
    testing::TempDir dir_;
};

TEST_F(SignalFileOnDisk, WritingReplacesALongerFileAndReadsBack) {
    auto path = (dir_.path() / "k2d-offer.json").string();
    // The temporary stream closes at the end of the statement, so the 4096 bytes are on disk
    // before the write. They are longer than the new text, so a write that did not cut the file
    // short would leave x's behind it.
    std::ofstream(path) << std::string(4096, 'x');
    SessionDescription offer{SdpType::Offer, "v=0\r\n"};
    auto written = write_signal_file(path, offer);
    ASSERT_TRUE(written) << written.error().text();
    auto text = signal_file_text(offer);
    ASSERT_TRUE(text) << text.error().text();
    // Compares the whole file, which a check by reading back alone would not do.
    EXPECT_EQ(testing::slurp(path), *text);
    auto read = read_signal_file(path);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->sdp, offer.sdp);
}

struct ReplaceCase {
    std::string name;
    // What is at k2d-offer.json (and beside it) before the write.
    std::function<void(const std::filesystem::path& dir)> prepare;
    // One string covers both outcomes, so a single comparison in the test serves success and
    // failure.
    std::string expected;  // "OK" or the error's diagnostic form
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

// Lists the names directly in dir. Links count under their own name and are not followed, so a
// dangling one is listed as well. A set makes the comparison independent of the order in which the
// system returns entries.
std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Takes the parameter through WithParamInterface because SignalFileOnDisk already derives from
// Test; TestWithParam would bring in a second Test base.
class SignalFileReplacing : public SignalFileOnDisk, public ::testing::WithParamInterface<ReplaceCase> {};

// Whatever is at the name gives way to a regular file holding the whole description, and nothing
// is written through it: "elsewhere" (what a link points to) keeps its bytes. No temporary file
// is left beside it, whether the write succeeds or fails.
TEST_P(SignalFileReplacing, ReplacesTheNameNeverWhatItPointsTo) {
    const auto& c = GetParam();
    // A folder of its own, so that "elsewhere" lies outside the listing taken before and after the
    // write.
    const auto dir = dir_.path() / "cwd";
    std::filesystem::create_directory(dir);
    std::ofstream(dir_.path() / "elsewhere") << "not to be touched";
    c.prepare(dir);
    // Taken after prepare, so whatever the case put there is expected to remain by name.
    std::set<std::string> names = names_in(dir);
    // Has no effect if the name is already there. In NothingThere it adds the file that the write
    // is about to create.
    names.insert("k2d-offer.json");
    const SessionDescription offer{SdpType::Offer, "v=0\r\n"};
    auto written = write_signal_file((dir / "k2d-offer.json").string(), offer);
    EXPECT_EQ(written ? "OK" : written.error().diagnostic(), c.expected);
    EXPECT_EQ(testing::slurp(dir_.path() / "elsewhere"), "not to be touched");
    // A leftover temporary file would appear here as an extra name. This runs before the early
    // return, so it covers failed writes too.
    EXPECT_EQ(names_in(dir), names);
    if (!written) return;
    // symlink_status looks at the entry itself; status would follow a link and report a regular
    // file even if the link had survived.
    EXPECT_EQ(std::filesystem::symlink_status(dir / "k2d-offer.json").type(), std::filesystem::file_type::regular);
    EXPECT_EQ(testing::slurp(dir / "k2d-offer.json"), signal_file_text(offer).value());
}

// A folder at the name is the one case in which the write has to fail; other files, links and a
// FIFO are replaced. The links are built through "..", which leads from the working folder to its
// parent, where "elsewhere" lies.
INSTANTIATE_TEST_SUITE_P(
    SignalFile, SignalFileReplacing,
    ::testing::Values(
        ReplaceCase{"NothingThere", [](const auto&) {}, "OK"},
        ReplaceCase{"LongerFile", [](const auto& dir) { std::ofstream(dir / "k2d-offer.json") << std::string(4096, 'x'); },
                    "OK"},
#ifndef _WIN32  // links need a privilege on Windows, and wine makes none; wine has no FIFOs
        ReplaceCase{"LinkToAFile",
                    [](const auto& dir) { std::filesystem::create_symlink(dir / ".." / "elsewhere", dir / "k2d-offer.json"); },
                    "OK"},
        ReplaceCase{"DanglingLink",
                    [](const auto& dir) { std::filesystem::create_symlink(dir / ".." / "absent", dir / "k2d-offer.json"); },
                    "OK"},
        // Opened for writing, a FIFO without a reader would hold the call forever.
        ReplaceCase{"Fifo", [](const auto& dir) { ASSERT_EQ(::mkfifo((dir / "k2d-offer.json").c_str(), 0644), 0); }, "OK"},
#endif
        ReplaceCase{"Folder", [](const auto& dir) { std::filesystem::create_directory(dir / "k2d-offer.json"); },
                    testing::folder_replaced_by_file_text()}),
    [](const auto& info) { return info.param.name; });

// The expected texts are the system's own words, taken from the support helpers because they
// differ between platforms.
TEST_F(SignalFileOnDisk, FileSystemErrorsPassUnchanged) {
    auto missing = read_signal_file((dir_.path() / "absent.json").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), testing::file_not_found_text());
    // The parent folder does not exist, and the write must report that and not create it.
    auto unwritable = write_signal_file((dir_.path() / "no-such-dir" / "k2d-answer.json").string(), {SdpType::Answer, ""});
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().text(), testing::folder_not_found_text());
}

}  // namespace
}  // namespace tavrin
