// The local store: its places, this seat's identity file and the create-only file writer.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <optional>

#include "../support/os_errors.h"
#include "../support/local_seat.h"
#include "../support/program_texts.h"
#include "../support/slurp.h"
#include "../support/temp_dir.h"
#include "../support/utf16_text.h"
#include "core/path_text.h"
#include "introductions/local_files.h"
#include "introductions/local_store.h"

namespace tavrin {
namespace {

using testing::code_diagnostic;
using testing::slurp;
using testing::TempDir;
using testing::utf16;

// LOCALAPPDATA is a fresh directory for each test.
class LocalStoreTest : public ::testing::Test {
protected:
    TempDir dir_;
    Settings settings_{.local_app_data = dir_.path()};
};

struct SeatCase {
    std::string name;
    std::optional<std::string> seat_file;  // nullopt: no file
    std::string expected;                  // the seat id, or the error's diagnostic form
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const SeatCase& c, std::ostream* os) { *os << c.name; }

class LocalSeat : public LocalStoreTest, public ::testing::WithParamInterface<SeatCase> {};

TEST_P(LocalSeat, ReadsANonBlankSeatId) {
    const auto& c = GetParam();
    if (c.seat_file) testing::write_seat_file(dir_.path(), *c.seat_file);
    const auto store = LocalStore::open(settings_);
    auto seat = store->seat_id();
    std::string expected = c.expected;
    if (auto at = expected.find("<SEAT>"); at != std::string::npos)
        expected.replace(at, 6, escape_debug(path_text(store->seat_file())));
    EXPECT_EQ(seat ? *seat : seat.error().diagnostic(), expected);
}

const std::string kSeatA = R"({"seat_id":"a"})";


INSTANTIATE_TEST_SUITE_P(
    LocalStore, LocalSeat,
    ::testing::Values(SeatCase{"Plain", R"({"seat_id":"seat-a"})", "seat-a"},
                      SeatCase{"KeptAsWritten", R"({"seat_id":" Seat A ","other":[1]})", " Seat A "},
                      SeatCase{"Missing", std::nullopt, code_diagnostic("LOCAL_SEAT_NOT_PROVISIONED")},
                      SeatCase{"Blank", R"({"seat_id":" \u3000"})", code_diagnostic("LOCAL_SEAT_INVALID")},
                      SeatCase{"NotAString", R"({"seat_id":7})",
                               R"(JSON error: invalid type for "seat_id": expected a string)"},
                      SeatCase{"NoSeatId", R"({"id":"a"})", R"(JSON error: missing member "seat_id")"},
                      SeatCase{"NotAscii", "{\"seat_id\":\"Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\"}",
                               "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
                      // As Windows tools save text: named with the file, not left to the JSON reader.
                      SeatCase{"ByteOrderMark", "\xEF\xBB\xBF" + kSeatA,
                               code_diagnostic("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-8 with byte-order mark")},
                      SeatCase{"Utf16LeWithMark", utf16(kSeatA, false, true),
                               code_diagnostic("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16LE")},
                      SeatCase{"Utf16LeWithoutMark", utf16(kSeatA, false, false),
                               code_diagnostic("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16LE")},
                      SeatCase{"Utf16BeWithMark", utf16(kSeatA, true, true),
                               code_diagnostic("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16BE")},
                      SeatCase{"Utf16BeWithoutMark", utf16(kSeatA, true, false),
                               code_diagnostic("LOCAL_SEAT_FILE_WRONG_ENCODING:<SEAT>:UTF-16BE")},
                      // One byte, or a NUL that is not UTF-16's pattern: the JSON reader's own errors.
                      SeatCase{"OneByte", "{", "JSON error: [json.exception.parse_error.101] parse error at line 1, "
                                               "column 2: syntax error while parsing object key - unexpected end of "
                                               "input; expected string literal"},
                      SeatCase{"NulAfterTwoAsciiBytes", std::string("{ \0", 3), "JSON error: NUL byte at offset 2"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LocalStoreTest, UnsetLocalAppDataIsReported) {
    const Settings unset;
    EXPECT_EQ(LocalStore::open(unset).error().diagnostic(), code_diagnostic("LOCALAPPDATA_NOT_AVAILABLE"));
}

TEST_F(LocalStoreTest, SeatFileThatIsADirectoryGivesTheOsError) {
    std::filesystem::create_directories(dir_.path() / "Tavrin" / "seat.json");
    EXPECT_EQ(LocalStore::open(settings_)->seat_id().error().diagnostic(), testing::folder_read_as_file_text());
}

// Where each part of the store lies under LOCALAPPDATA, written out here rather than taken from
// the store, so that a slip in the layout shows.
struct PlaceCase {
    std::string name;
    std::filesystem::path (*place)(const LocalStore& store);
    std::string under_local_app_data;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class LocalStorePlace : public LocalStoreTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(LocalStorePlace, LiesWhereTheOtherSeatsAndToolsLook) {
    const auto store = LocalStore::open(settings_);
    ASSERT_TRUE(store) << store.error().diagnostic();
    EXPECT_EQ(GetParam().place(*store), dir_.path() / std::filesystem::path(GetParam().under_local_app_data));
}

INSTANTIATE_TEST_SUITE_P(
    LocalStore, LocalStorePlace,
    ::testing::Values(PlaceCase{"Root", [](const LocalStore& s) { return s.root(); }, "Tavrin"},
                      PlaceCase{"SeatFile", [](const LocalStore& s) { return s.seat_file(); }, "Tavrin/seat.json"},
                      PlaceCase{"Contacts", [](const LocalStore& s) { return s.contacts_dir(); }, "Tavrin/Contacts"},
                      PlaceCase{"Inbound", [](const LocalStore& s) { return s.inbound_dir(); },
                                "Tavrin/Introductions/Inbound"},
                      PlaceCase{"Outbound", [](const LocalStore& s) { return s.outbound_dir(); },
                                "Tavrin/Introductions/Outbound"}),
    [](const auto& info) { return info.param.name; });

// The front end opens the store before any role runs, so opening may not touch the disk: a store
// that is not there yet opens, nothing is created, and the seat file is read only when asked for.
TEST_F(LocalStoreTest, OpeningReadsAndCreatesNothing) {
    const std::filesystem::path base = dir_.path() / "not yet";
    const auto store = LocalStore::open({.local_app_data = base});
    ASSERT_TRUE(store) << store.error().diagnostic();
    EXPECT_FALSE(std::filesystem::exists(base));
    EXPECT_EQ(store->seat_id().error().diagnostic(), code_diagnostic("LOCAL_SEAT_NOT_PROVISIONED"));
    testing::provision_seat(base, "seat-late");
    EXPECT_EQ(store->seat_id().value_or("no seat"), "seat-late");
}

struct WriteCase {
    std::string name;
    std::function<void(const std::filesystem::path& dir)> prepare;  // what is already there
    std::string target;
    std::string expected;  // "OK" or the error's diagnostic form
};

// Names the case in test listings (the default would print the raw bytes).
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteNewFile : public ::testing::TestWithParam<WriteCase> {};

std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Besides the new name, nothing appears in the folder: no temporary file is left, on success or
// failure.
TEST_P(WriteNewFile, CreatesOnlyNewNames) {
    const auto& c = GetParam();
    TempDir dir;
    c.prepare(dir.path());
    auto before = slurp((dir.path() / "old").string());
    std::set<std::string> names = names_in(dir.path());
    auto written = write_new_file(dir.path() / c.target, "new bytes");
    EXPECT_EQ(written ? "OK" : written.error().diagnostic(), c.expected);
    EXPECT_EQ(slurp((dir.path() / "old").string()), before) << "an existing file was changed";
    if (written) {
        EXPECT_EQ(slurp((dir.path() / c.target).string()), "new bytes");
        names.insert(c.target);
    }
    EXPECT_EQ(names_in(dir.path()), names);
}

auto with_old_file = [](const std::filesystem::path& dir) {
    ASSERT_TRUE(write_new_file(dir / "old", "old bytes"));
};

INSTANTIATE_TEST_SUITE_P(
    LocalStore, WriteNewFile,
    ::testing::Values(
        WriteCase{"NewName", with_old_file, "new", "OK"},
        WriteCase{"ExistingFile", with_old_file, "old", testing::file_exists_text()},
#ifndef _WIN32  // links need a privilege on Windows, and wine makes none
        WriteCase{"LinkToExistingFile",
                  [](const auto& dir) {
                      with_old_file(dir);
                      std::filesystem::create_symlink(dir / "old", dir / "link");
                  },
                  "link", "File exists (os error 17)"},
        WriteCase{"DanglingLink",
                  [](const auto& dir) {
                      with_old_file(dir);
                      std::filesystem::create_symlink(dir / "nowhere", dir / "link");
                  },
                  "link", "File exists (os error 17)"},
#endif
        WriteCase{"FolderAtTheName",
                  [](const auto& dir) {
                      with_old_file(dir);
                      std::filesystem::create_directory(dir / "taken");
                  },
                  "taken", testing::file_exists_text()},
        WriteCase{"MissingDirectory", with_old_file, "no/such", testing::folder_not_found_text()}),
    [](const auto& info) { return info.param.name; });

TEST(WriteNewFile, WritesLargeContentWhole) {
    TempDir dir;
    std::string big(3 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i);
    ASSERT_TRUE(write_new_file(dir.path() / "big", big));
    EXPECT_EQ(slurp((dir.path() / "big").string()), big);
}

TEST(ReadWholeFile, ReportsTheOsError) {
    TempDir dir;
    EXPECT_EQ(read_whole_file(dir.path() / "absent", seat_file_limit).error().diagnostic(),
              testing::file_not_found_text());
    EXPECT_EQ(read_whole_file(dir.path(), seat_file_limit).error().diagnostic(), testing::folder_read_as_file_text());
}

TEST(CreateDirectories, AcceptsExistingAndRefusesAFileInTheWay) {
    TempDir dir;
    EXPECT_TRUE(tavrin::create_directories(dir.path() / "a" / "b"));
    EXPECT_TRUE(tavrin::create_directories(dir.path() / "a" / "b"));
    ASSERT_TRUE(write_new_file(dir.path() / "f", ""));
    EXPECT_FALSE(tavrin::create_directories(dir.path() / "f" / "g"));
}

// A file where a folder of the store belongs (Contacts made a plain file): the file system's own
// error, numbered as every other file error of that system.
TEST(CreateDirectories, AFileInTheWayGivesTheSystemsError) {
    TempDir dir;
    ASSERT_TRUE(write_new_file(dir.path() / "Contacts", ""));
    for (const auto& target : {dir.path() / "Contacts", dir.path() / "Contacts" / "deeper" / "still"}) {
        auto made = tavrin::create_directories(target);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().diagnostic(), testing::file_in_the_folders_way_text());
    }
}

}  // namespace
}  // namespace tavrin
