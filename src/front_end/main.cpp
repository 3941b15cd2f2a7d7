#include <string>
#include <vector>

#include "front_end/program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return tavrin::run_program(std::move(args));
}
