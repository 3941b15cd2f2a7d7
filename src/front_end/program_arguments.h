#pragma once
// The command line's arguments after the program's name, as UTF-8 texts.

#include <string>
#include <vector>

namespace tavrin {

// On Linux the bytes of argv as they are. On Windows the UTF-16 command line the process was
// started with, split by the C runtime's rules: the narrow argv would have replaced every character
// outside the ANSI code page with a question mark. One source per system.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace tavrin
