// Files saved by Windows tools in an ANSI code page (cp1252, GBK) or in UTF-16, given to each of
// the program's JSON readers: the error line is UTF-8 whatever the file held, showing the bytes
// that are not UTF-8 as \xNN; a seat file in UTF-16 or with a UTF-8 mark is named with its encoding.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/introduction_fixtures.h"
#include "../support/local_seat.h"
#include "../support/program_texts.h"
#include "../support/run_program.h"
#include "../support/temp_dir.h"
#include "../support/utf16_text.h"

namespace tavrin {
namespace {

using testing::code_line;
using testing::run_program_process;
using testing::utf16;

// Runs the built program once for each table entry on a file holding the entry's bytes, then
// compares the exit status and the whole of standard error. The entry's Reader decides both where
// the bytes go and which role reads them: the store's seat file for accept, or saved.json in the
// temporary directory for present and answer. Expected lines are built in the table by json_error
// and code_line; the seat file's path is filled in during the test, because the directory does not
// exist until then.
enum class Reader { Seat, Introduction, Signal };

struct ForeignFile {
    std::string name;
    Reader reader;
    std::string bytes;
    std::string error_line;  // "<SEAT>" stands for the seat file's path
};

void PrintTo(const ForeignFile& c, std::ostream* os) { *os << c.name; }

// Plain ASCII, so in UTF-16 every character has one zero byte, whichever byte order is used.
const std::string kSeat = R"({"seat_id":"seat-a"})";
const std::string kSignal = R"({"type":"offer","sdp":"v=0"})";

// The caller passes last_read already escaped: "\\xeb" in the table is the four characters \xeb,
// as the program prints them, not the byte itself.
std::string json_error(std::string_view column, std::string_view last_read) {
    return "Error: JSON error: [json.exception.parse_error.101] parse error at line 1, column " + std::string(column) +
           ": syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '" +
           std::string(last_read) + "'\n";
}

class ForeignEncodings : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(ForeignEncodings, GiveAnErrorLineInUtf8) {
    const auto& c = GetParam();
    const testing::TempDir home;
    const std::filesystem::path store = home.path() / "store";
    const std::filesystem::path file = home.path() / "saved.json";
    testing::provision_seat(store, "seat-a");
    if (c.reader == Reader::Seat)
        testing::write_seat_file(store, c.bytes);
    else
        std::ofstream(file, std::ios::binary) << c.bytes;

    // The key has to be the one that signed the "valid" introduction. With another, accept would
    // stop at the signature and the seat cases would never reach the seat file.
    testing::ProgramOptions options{.env = {{"TAVRIN_STUN_HOST", "127.0.0.1"},
                                            {"LOCALAPPDATA", store.string()},
                                            {"TAVRIN_INTRODUCTION_PUBLIC_KEY",
                                             testing::IntroductionFixtures::get().key("authority")}},
                                    .working_dir = home.path().string()};
    switch (c.reader) {
        case Reader::Seat:  // accept reads this seat's id once the introduction has verified
            options.args = {"accept", testing::IntroductionFixtures::get().file("valid").string()};
            break;
        case Reader::Introduction: options.args = {"present", file.string()}; break;
        case Reader::Signal:
            options.args = {"answer"};
            // A relative path, found through working_dir, so it names the same file as the
            // variable used by present.
            options.stdin_text = "saved.json\n";
            break;
    }
    const auto run = run_program_process(options);
    std::string expected = c.error_line;
    // Six is the length of "<SEAT>". Lines without the mark, such as those from json_error, are
    // compared as they stand.
    if (auto at = expected.find("<SEAT>"); at != std::string::npos)
        expected.replace(at, 6, (store / "Tavrin" / "seat.json").string());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, expected);
}

// Columns count bytes from 1 and point at the byte that broke the sequence. In SeatCp1252 the
// value's opening quote is column 12 and \xeb is 15; \xeb announces a three-byte character, so the
// closing quote at 16 is the fault. In SeatGbk \xd6 at 13 wants a continuation byte, and \xd0 at
// 14 is not one. NUL offsets count from 0: FF FE 7B 00 has its NUL at 3.
INSTANTIATE_TEST_SUITE_P(
    Readers, ForeignEncodings,
    ::testing::Values(
        // "Zoë" in cp1252, "中文" in GBK.
        ForeignFile{"SeatCp1252", Reader::Seat, "{\"seat_id\":\"Zo\xeb\"}", json_error("16", "\"Zo\\xeb\"")},
        ForeignFile{"SeatGbk", Reader::Seat, "{\"seat_id\":\"\xd6\xd0\xce\xc4\"}", json_error("14", "\"\\xd6\\xd0")},
        ForeignFile{"SeatUtf16LeWithMark", Reader::Seat, utf16(kSeat, false, true),
                    code_line("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16LE")},
        ForeignFile{"SeatUtf16LeWithoutMark", Reader::Seat, utf16(kSeat, false, false),
                    code_line("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16LE")},
        ForeignFile{"SeatUtf16BeWithMark", Reader::Seat, utf16(kSeat, true, true),
                    code_line("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16BE")},
        ForeignFile{"SeatUtf16BeWithoutMark", Reader::Seat, utf16(kSeat, true, false),
                    code_line("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16BE")},
        ForeignFile{"SeatUtf8WithMark", Reader::Seat, "\xEF\xBB\xBF" + kSeat,
                    code_line("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-8 with byte-order mark")},
        ForeignFile{"IntroductionCp1252", Reader::Introduction, "{\"introduction\":{\"from_seat_id\":\"Zo\xeb\"}}",
                    json_error("37", "\"Zo\\xeb\"")},
        ForeignFile{"IntroductionGbk", Reader::Introduction, "{\"introduction\":{\"from_seat_id\":\"\xd6\xd0\xce\xc4\"}}",
                    json_error("35", "\"\\xd6\\xd0")},
        ForeignFile{"IntroductionUtf16Le", Reader::Introduction, utf16("{\"introduction\":{}}", false, true),
                    "Error: JSON error: NUL byte at offset 3\n"},
        ForeignFile{"SignalCp1252", Reader::Signal, "{\"type\":\"offer\",\"sdp\":\"Zo\xeb\"}",
                    json_error("27", "\"Zo\\xeb\"")},
        ForeignFile{"SignalGbk", Reader::Signal, "{\"type\":\"offer\",\"sdp\":\"\xd6\xd0\xce\xc4\"}",
                    json_error("25", "\"\\xd6\\xd0")},
        ForeignFile{"SignalUtf16Le", Reader::Signal, utf16(kSignal, false, true),
                    "Error: JSON error: NUL byte at offset 3\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
