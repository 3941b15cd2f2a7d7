#include <windows.h>
#include <shellapi.h>

#include "core/releaser.h"
#include "front_end/program_arguments.h"

namespace tavrin {
namespace {

std::string to_utf8(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

void free_local(LPWSTR* list) { LocalFree(list); }

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    Owned<LPWSTR, free_local> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> args;
    if (!wide) {  // out of memory: the C runtime's split is all there is
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 1; i < count; ++i) args.push_back(to_utf8(wide.get()[i]));
    return args;
}

}  // namespace tavrin
