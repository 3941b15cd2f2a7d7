#include "call/prompt.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/status_line.h"
#include "core/text.h"

namespace tavrin {

Result<std::string> prompt_path(std::string_view prompt, std::FILE* input) {
    write_stdout(prompt);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(Error::os(errno ? errno : EIO));

    char* raw = nullptr;
    size_t capacity = 0;
    errno = 0;
    ssize_t length = ::getline(&raw, &capacity, input);
    std::unique_ptr<char, decltype(&std::free)> line(raw, std::free);
    if (length < 0) {
        if (std::ferror(input)) return fail(Error::os(errno ? errno : EIO));
        return std::string();
    }
    return std::string(trim_unicode_whitespace(std::string_view(line.get(), static_cast<size_t>(length))));
}

}  // namespace tavrin
