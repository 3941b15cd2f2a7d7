#include "call/prompt.h"

#include <cerrno>

#include "core/status_line.h"
#include "core/text.h"

namespace tavrin {

Result<std::string> prompt_path(std::string_view prompt, std::FILE* input) {
    write_stdout(prompt);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(Error::os(errno ? errno : EIO));

    std::string line;
    errno = 0;
    for (int c; (c = std::getc(input)) != EOF;) {
        if (line.size() == longest_path_line) return fail_code("PATH_LINE_TOO_LONG");
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (std::ferror(input)) return fail(Error::os(errno ? errno : EIO));
    return std::string(trim_unicode_whitespace(line));
}

}  // namespace tavrin
