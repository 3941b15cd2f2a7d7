// Files read whole from outside the program: only regular files, never more than a fixed size,
// and each reader fails with its own codes instead of hanging or growing without end.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <memory>

#include "../support/input_stream.h"
#include "../support/program_texts.h"
#include "../support/recording_status_sink.h"
#include "../support/temp_dir.h"
#include "core/releaser.h"
#include "call/prompt.h"
#include "platform/system_clock.h"
#include "call/signal_file.h"
#include "core/bounded_file.h"
#include "introductions/inbound_introduction.h"
#include "introductions/local_store.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::code_diagnostic;
using testing::TempDir;


void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

#ifdef _WIN32
// What the program prints for a Win32 error: the system's text for the number (wine's and Windows'
// differ) and the number.
std::string win32_error(int code) { return Error::os(std::error_code(code, std::system_category())).diagnostic(); }
#else
// A FIFO nobody writes to: opening it for reading the usual way would wait for a writer forever.
void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
#endif

struct BoundedCase {
    std::string name;
    std::function<fs::path(const fs::path& dir)> prepare;
    std::string expected;  // the bytes read, or the error's diagnostic form
    bool fails;
};

void PrintTo(const BoundedCase& c, std::ostream* os) { *os << c.name; }

constexpr ReadLimit kEightBytes{8, "TEST_FILE_TOO_LARGE", "TEST_FILE_NOT_REGULAR"};

fs::path file_with(const fs::path& dir, const std::string& bytes) {
    write_file(dir / "f", bytes);
    return dir / "f";
}

class BoundedFile : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedFile, ReadsOrRefuses) {
    TempDir dir;
    const auto& c = GetParam();
    auto read = read_bounded_file(c.prepare(dir.path()), kEightBytes);
    if (c.fails) {
        ASSERT_FALSE(read) << *read;
        EXPECT_EQ(read.error().diagnostic(), c.expected);
    } else {
        ASSERT_TRUE(read) << read.error().diagnostic();
        EXPECT_EQ(*read, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BoundedFile, BoundedFile,
    ::testing::Values(
        BoundedCase{"Empty", [](const fs::path& d) { return file_with(d, ""); }, "", false},
        BoundedCase{"ExactlyAtTheLimit", [](const fs::path& d) { return file_with(d, std::string("a\0b\nc\r\xff", 8)); },
                    std::string("a\0b\nc\r\xff", 8), false},
        BoundedCase{"OneByteOver", [](const fs::path& d) { return file_with(d, "123456789"); },
                    code_diagnostic("TEST_FILE_TOO_LARGE"), true},
#ifdef _WIN32
        // A device never counts as a file; a folder does not open as one (access denied, 5).
        BoundedCase{"NullDevice", [](const fs::path&) { return fs::path("NUL"); },
                    code_diagnostic("TEST_FILE_NOT_REGULAR"), true},
        BoundedCase{"Directory", [](const fs::path& d) { return d; }, win32_error(5), true},
        BoundedCase{"Missing", [](const fs::path& d) { return d / "absent"; }, win32_error(2), true}),
#else
        BoundedCase{"EndlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); },
                    code_diagnostic("TEST_FILE_NOT_REGULAR"), true},
        BoundedCase{"FifoWithoutWriter",
                    [](const fs::path& d) {
                        make_fifo(d / "fifo");
                        return d / "fifo";
                    },
                    code_diagnostic("TEST_FILE_NOT_REGULAR"), true},
        BoundedCase{"Directory", [](const fs::path& d) { return d; }, "Is a directory (os error 21)", true},
        BoundedCase{"Missing", [](const fs::path& d) { return d / "absent"; },
                    "No such file or directory (os error 2)", true}),
#endif
    [](const auto& info) { return info.param.name; });

// Each reader of an outside file, with its own limit and codes.
struct ReaderCase {
    std::string name;
    ReadLimit limit;
    fs::path (*place)(const fs::path& store);  // where the reader looks, given LOCALAPPDATA
    std::function<Result<void>(const fs::path& file)> read;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

template <class T>
Result<void> outcome(Result<T> read) {
    if (!read) return fail(read.error());
    return {};
}

fs::path beside(const fs::path& store) { return store / "input.json"; }
fs::path seat_file(const fs::path& store) {
    fs::create_directories(store / "Tavrin");
    return store / "Tavrin" / "seat.json";
}

const ReaderCase kReaders[] = {
    {"SignalFile", signal_file_limit, beside,
     [](const fs::path& f) { return outcome(read_signal_file(f.string())); }},
    {"IntroductionFile", introduction_file_limit, beside,
     [](const fs::path& f) {
         platform::SystemClock clock;
         return outcome(present_introduction(Settings{}, f, clock));
     }},
    {"SeatFile", seat_file_limit, seat_file,
     [](const fs::path& seat) {
         return outcome(LocalStore::open({.local_app_data = seat.parent_path().parent_path()})->seat_id());
     }},
};

class ReaderLimit : public ::testing::TestWithParam<ReaderCase> {
protected:
    fs::path target() const { return GetParam().place(dir_.path()); }
    TempDir dir_;
};

TEST_P(ReaderLimit, OneByteOverTheLimitIsTooLarge) {
    const auto& c = GetParam();
    write_file(target(), std::string(c.limit.max_bytes + 1, ' '));
    auto read = c.read(target());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().diagnostic(), code_diagnostic(std::string(c.limit.too_large_code)));
}

// At the limit the bytes are read and judged as JSON (white space only: an error of the reader).
TEST_P(ReaderLimit, AtTheLimitTheBytesAreRead) {
    const auto& c = GetParam();
    write_file(target(), std::string(c.limit.max_bytes, ' '));
    auto read = c.read(target());
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().text().starts_with("JSON error: ")) << read.error().text();
}

#ifndef _WIN32
TEST_P(ReaderLimit, AFifoIsNotRead) {
    const auto& c = GetParam();
    make_fifo(target());
    auto read = c.read(target());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().diagnostic(), code_diagnostic(std::string(c.limit.not_regular_code)));
}
#endif

INSTANTIATE_TEST_SUITE_P(Readers, ReaderLimit, ::testing::ValuesIn(kReaders),
                         [](const auto& info) { return info.param.name; });

// The path line at a call prompt: standard input may be a file or a device with no line end.
struct PromptLineCase {
    std::string name;
    std::string input;
    bool fits;
};

void PrintTo(const PromptLineCase& c, std::ostream* os) { *os << c.name; }

class PromptLine : public ::testing::TestWithParam<PromptLineCase> {};

TEST_P(PromptLine, IsBounded) {
    std::string input = GetParam().input;
    auto in = testing::input_stream(input);
    ASSERT_TRUE(in);
    testing::RecordingStatusSink prompt_text;  // kept off the test's own output
    auto path = prompt_path("P: ", in.get());
    if (GetParam().fits) {
        ASSERT_TRUE(path) << path.error().diagnostic();
        EXPECT_EQ(path->size(), longest_path_line - 1);
    } else {
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error().diagnostic(), code_diagnostic("PATH_LINE_TOO_LONG"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Prompt, PromptLine,
    ::testing::Values(PromptLineCase{"AtTheLimitWithLineEnd", std::string(longest_path_line - 1, 'a') + "\n", true},
                      PromptLineCase{"AtTheLimitAtEndOfInput", std::string(longest_path_line - 1, 'a') + " ", true},
                      PromptLineCase{"OneByteOver", std::string(longest_path_line, 'a') + "\n", false},
                      PromptLineCase{"NoLineEndAtAll", std::string(longest_path_line * 2, '\0'), false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
