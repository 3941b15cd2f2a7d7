/*
 * Copies argv from index 1; argc 0 or 1 gives an empty list.
 */
#include "front_end/program_arguments.h"

namespace tavrin {

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

}  // namespace tavrin
