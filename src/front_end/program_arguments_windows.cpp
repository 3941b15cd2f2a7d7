#include <windows.h>
#include <shellapi.h>

#include "core/releaser.h"
#include "core/wide_text_windows.h"
#include "front_end/program_arguments.h"

namespace tavrin {
namespace {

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
    for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide.get()[i]));
    return args;
}

}  // namespace tavrin
