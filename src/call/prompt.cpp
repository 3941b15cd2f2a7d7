/*
 * Prints a prompt and reads the answer through one of two routes, console or bytes, which meet
 * again at the NUL check and the trim.
 */
#include "call/prompt.h"

#include <cerrno>

#include "call/console_input.h"

#include "core/status_line.h"
#include "core/text.h"

namespace tavrin {

Result<std::string> prompt_path(std::string_view prompt, std::FILE* input) {
    write_stdout(prompt);
    // Without a line end the prompt could stay in the buffer while the read below blocks.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(Error::os(errno ? errno : EIO));

    std::string line;
    if (auto typed = read_console_line(input, longest_path_line)) {
        line = TRY(std::move(*typed));
    } else {
        errno = 0;
        for (int c; (c = std::getc(input)) != EOF;) {
            // Tested before storing: a line of exactly 65536 bytes passes, and one more byte
            // fails.
            if (line.size() == longest_path_line) return fail_code("PATH_LINE_TOO_LONG");
            line.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        // EOF also stands for a read error, which must not pass as a short or empty path.
        if (std::ferror(input)) return fail(Error::os(errno ? errno : EIO));
    }
    // No file name holds a NUL; the system's calls would stop at it and open another file.
    if (line.find('\0') != std::string::npos) return fail_code("PATH_LINE_CONTAINS_NUL");
    return std::string(trim_unicode_whitespace(line));
}

}  // namespace tavrin
