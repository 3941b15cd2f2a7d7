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

// cmd.exe /C start "" <path>. cmd.exe reads its own command line and treats & | < > ^ ( ) outside
// double quotes as command syntax, so a path holding any of them is quoted as well: a folder named
// "R&D" must not split the command in two.
std::wstring viewer_command_line(const std::wstring& path);

}  // namespace tavrin::platform
