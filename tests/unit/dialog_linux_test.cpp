/*
 * Checks the two ways of asking a yes/no question on Linux: on a terminal and through zenity. The
 * terminal tests put pipes in place of the terminal, write the typed text before asking, and read
 * back what was shown. The desktop tests put a fake zenity script on PATH, choose its exit status
 * through the environment, and read the arguments it recorded. Both ways are also run with the
 * shared id cases, to see that ids reach the person escaped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/scoped_env.h"
#include "../support/shown_ids.h"
#include "../support/slurp.h"
#include "../support/temp_dir.h"
#include "onboarding/dialog.h"
#include "onboarding/scan_intercom.h"
#include "platform/dialog_linux.h"
#include "platform/system_devices.h"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;

// The Linux dialog reports no code of its own: 0 with every answer.
constexpr DialogAnswer yes{Answer::Yes, 0};
constexpr DialogAnswer no{Answer::No, 0};
// Expected when the input ends without a usable answer, and for zenity statuses other than 0 and
// 1.
constexpr DialogAnswer no_answer{Answer::Other, 0};

struct TerminalCase {
    const char* name;
    std::string typed;
    DialogAnswer answer;
};

class TerminalQuestion : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalQuestion, MapsTheTypedAnswer) {
    const auto& c = GetParam();
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(write(input[1], c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    // Closing the write end makes the input finish after the typed text; otherwise the cases that
    // run out of lines would wait forever.
    close(input[1]);

    EXPECT_EQ(ask_on_terminal(input[0], output[1], "Tavrin", "Line one\n\nAccept this contact?"), c.answer);
    // With no writer left, the read below returns even if nothing was shown.
    close(output[1]);
    std::string shown(4096, '\0');
    shown.resize(static_cast<std::size_t>(read(output[0], shown.data(), shown.size())));
    close(input[0]);
    close(output[0]);
    // rfind at position 0 is a prefix test: text may follow the first prompt when an answer was
    // not understood.
    EXPECT_EQ(shown.rfind("Tavrin\n\nLine one\n\nAccept this contact? [y/n] ", 0), 0u) << shown;
}

// In RepeatsUntilUnderstood three lines are passed over, the empty one included, before "n"
// counts. LongestLine is 4095 spaces plus "y", exactly 4096 characters.
INSTANTIATE_TEST_SUITE_P(Answers, TerminalQuestion,
                         ::testing::Values(TerminalCase{"y", "y\n", yes},
                                           TerminalCase{"YesAnyCase", "  YeS \r\n", yes},
                                           TerminalCase{"n", "n\n", no},
                                           TerminalCase{"NoWithoutLineEnd", "No", no},
                                           TerminalCase{"RepeatsUntilUnderstood", "maybe\n\nyes please\nn\n", no},
                                           TerminalCase{"EndOfInput", "", no_answer},
                                           TerminalCase{"EndAfterNonsense", "sure\n", no_answer},
                                           // 4096 characters are kept; one more and the whole line,
                                           // its tail too, is no answer.
                                           TerminalCase{"LongestLine", std::string(4095, ' ') + "y\n", yes},
                                           TerminalCase{"OverlongLineDropped", std::string(4096, ' ') + "y\nn\n", no}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the terminal shows of the question, asked with `text` and answered No.
std::string shown_on_terminal(const std::string& text) {
    // Failures come back as text that cannot equal an expected question, so the caller's
    // comparison fails and shows the reason.
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0) return "no pipe";
    (void)!write(input[1], "n\n", 2);
    close(input[1]);
    const DialogAnswer answer = ask_on_terminal(input[0], output[1], "Tavrin", text);
    close(output[1]);
    std::string shown(65536, '\0');
    const ssize_t got = read(output[0], shown.data(), shown.size());
    // A failed read gives -1, which as an unsigned size would be enormous, so it becomes an empty
    // string.
    shown.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    close(input[0]);
    close(output[0]);
    return answer == no ? shown : "not answered";
}

class TerminalQuestionIds : public ::testing::TestWithParam<testing::ShownIdCase> {};

// "n" is understood at once, so the question appears once and the whole output can be compared,
// not just its start.
TEST_P(TerminalQuestionIds, ShowsTheIdsEscaped) {
    const auto& c = GetParam();
    EXPECT_EQ(shown_on_terminal(accept_question(c.id, c.id)), "Tavrin\n\n" + testing::question_for(c.shown) + " [y/n] ");
}

INSTANTIATE_TEST_SUITE_P(Ids, TerminalQuestionIds, ::testing::ValuesIn(testing::shown_id_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A stand-in zenity on PATH that records its arguments and exits with a chosen status.
class DesktopQuestion : public ::testing::Test {
protected:
    // The script writes a "--" line after each argument, so arguments that contain line breaks can
    // still be told apart. A test must set ZENITY_STATUS before it asks.
    void SetUp() override {
        const fs::path script = bin_.path() / "zenity";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$ZENITY_ARGS\"\n"
                                 "echo 'Gtk-WARNING: no display' >&2\n"
                                 "exit \"$ZENITY_STATUS\"\n";
        fs::permissions(script, fs::perms::owner_all);
        // PATH holds this directory alone, so an installed zenity cannot be started by mistake.
        env_.set("PATH", bin_.path().string());
        env_.set("ZENITY_ARGS", (bin_.path() / "args").string());
        // Leaves DISPLAY as the one sign of a desktop, whatever session runs the tests.
        env_.unset("WAYLAND_DISPLAY");
        env_.set("DISPLAY", ":99");
    }
    testing::TempDir bin_;
    testing::ScopedEnv env_;
};

TEST_F(DesktopQuestion, RunsZenityWithoutAShellAndMapsItsExit) {
    // A shell would expand $(touch x) and strip the quotes; the recorded text must still have
    // both.
    const std::string text = "Verified Tavrin introduction.\n\nFrom seat:\n$(touch x) 'b' \"c\"\n\nAccept this contact?";
    for (auto [status, answer] : {std::pair{0, yes}, {1, no}, {5, no_answer}, {255, no_answer}}) {
        env_.set("ZENITY_STATUS", std::to_string(status));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(system_yes_no_dialog()->ask("Tavrin", text), answer) << status;
        // The script's warning on stderr must not reach the caller's own stderr.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // The script overwrites the file on each run, so this is the last call's argument list.
    EXPECT_EQ(testing::slurp((bin_.path() / "args").string()),
              "--question\n--\n--title=Tavrin\n--\n--text=" + text + "\n--\n--no-markup\n--\n");
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class DesktopQuestionIds : public DesktopQuestion, public ::testing::WithParamInterface<testing::ShownIdCase> {};

TEST_P(DesktopQuestionIds, ShowsTheIdsEscaped) {
    const auto& c = GetParam();
    env_.set("ZENITY_STATUS", "1");
    EXPECT_EQ(system_yes_no_dialog()->ask("Tavrin", accept_question(c.id, c.id)), no);
    EXPECT_EQ(testing::slurp((bin_.path() / "args").string()),
              "--question\n--\n--title=Tavrin\n--\n--text=" + testing::question_for(c.shown) + "\n--\n--no-markup\n--\n");
}

INSTANTIATE_TEST_SUITE_P(Ids, DesktopQuestionIds, ::testing::ValuesIn(testing::shown_id_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Either display variable is enough, but zenity is needed too. WAYLAND_DISPLAY is still set when
// the script is removed, so the last result depends on the program alone.
TEST_F(DesktopQuestion, NeedsADisplayAndZenity) {
    EXPECT_TRUE(desktop_dialog_available());
    env_.unset("DISPLAY");
    EXPECT_FALSE(desktop_dialog_available());
    env_.set("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_TRUE(desktop_dialog_available());
    fs::remove(bin_.path() / "zenity");
    EXPECT_FALSE(desktop_dialog_available());
}

}  // namespace
}  // namespace tavrin::platform
