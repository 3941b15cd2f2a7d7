#pragma once
// Joining program arguments into one Windows command line (as CreateProcessW takes it).

#include <string>
#include <vector>

namespace tavrin::platform {

// The quoting the C runtime's argument parser undoes: an argument that is empty or holds a blank
// or a tab goes between double quotes; a quote inside an argument, and any run of backslashes
// before a quote or before a closing quote, is escaped with backslashes. Arguments are separated
// by one blank.
std::wstring windows_command_line(const std::vector<std::wstring>& arguments);

}  // namespace tavrin::platform
