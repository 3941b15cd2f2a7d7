#include "platform/dialog_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/descriptor_linux.h"
#include "platform/child_process_linux.h"
#include "platform/system_devices.h"

namespace tavrin::platform {
namespace {

constexpr DialogAnswer no_answer{Answer::Other, 0};

bool env_set(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): nothing here sets the environment
    return value != nullptr && *value != '\0';
}

bool on_path(std::string_view program) {
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): nothing here sets the environment
    if (path == nullptr) return false;
    std::string_view dirs(path);
    while (true) {
        const auto colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + std::string(program);
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

// Far longer than any answer; what goes beyond it is read to the line end but never kept.
constexpr std::size_t max_answer_line = 4096;

// One line without its end, or an empty one in place of a line longer than max_answer_line (no
// answer either way); nullopt at end of input with nothing read.
std::optional<std::string> read_line(int fd) {
    std::string line;
    bool overlong = false;
    char c;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() && !overlong ? std::nullopt : std::optional(line);
        if (c == '\n') return line;
        if (overlong) continue;
        if (line.size() == max_answer_line) {
            overlong = true;
            line.clear();
            continue;
        }
        line.push_back(c);
    }
}

std::string normalised_answer(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(" \t\r");
    std::string answer(line.substr(first, last - first + 1));
    for (char& c : answer)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return answer;
}

class LinuxYesNoDialog final : public YesNoDialog {
public:
    DialogAnswer ask(std::string_view caption, std::string_view text) override {
        if (desktop_dialog_available()) return ask_with_zenity(caption, text);
        const PosixDescriptor tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
        if (!tty.valid()) return no_answer;  // no way to ask
        return ask_on_terminal(tty.get(), tty.get(), caption, text);
    }
};

}  // namespace

bool desktop_dialog_available() { return (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) && on_path("zenity"); }

DialogAnswer ask_with_zenity(std::string_view caption, std::string_view text) {
    // The dialog's own diagnostics must not reach our standard output or error.
    const auto exit_code = spawn_and_wait(
        {"zenity", "--question", "--title=" + std::string(caption), "--text=" + std::string(text), "--no-markup"},
        ChildStreams::NullDevice);
    if (!exit_code) return no_answer;
    switch (*exit_code) {
        case 0: return {Answer::Yes, 0};
        case 1: return {Answer::No, 0};
        default: return no_answer;
    }
}

DialogAnswer ask_on_terminal(int in_fd, int out_fd, std::string_view caption, std::string_view text) {
    std::string question = std::string(caption) + "\n\n" + std::string(text) + " [y/n] ";
    if (!write_all(out_fd, question)) return no_answer;
    while (true) {
        const auto line = read_line(in_fd);
        if (!line) return no_answer;
        const std::string answer = normalised_answer(*line);
        if (answer == "y" || answer == "yes") return {Answer::Yes, 0};
        if (answer == "n" || answer == "no") return {Answer::No, 0};
        if (!write_all(out_fd, "Please answer y or n: ")) return no_answer;
    }
}

std::unique_ptr<YesNoDialog> system_yes_no_dialog() { return std::make_unique<LinuxYesNoDialog>(); }

}  // namespace tavrin::platform
