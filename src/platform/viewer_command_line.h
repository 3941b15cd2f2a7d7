#pragma once
// Joining program arguments into one Windows command line (as CreateProcessW takes it), and the
// command line and environment of the viewer's command interpreter.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin::platform {

// The quoting the C runtime's argument parser undoes: an argument that is empty or holds a blank
// or a tab goes between double quotes; a quote inside an argument, and any run of backslashes
// before a quote or before a closing quote, is escaped with backslashes. Arguments are separated
// by one blank.
std::wstring windows_command_line(const std::vector<std::wstring>& arguments);

// The variable that carries the path of the file to show into the command interpreter.
inline constexpr std::wstring_view viewer_path_variable = L"TAVRIN_VIEW_PATH";

// cmd.exe /D /V:OFF /C start "" "%TAVRIN_VIEW_PATH%". cmd.exe reads & | < > ^ ( ) outside
// double quotes as command syntax, and it expands %NAME% everywhere on its command line, between
// quotes too; no quoting or escaping stops that. So the path is not written on the line: cmd.exe
// takes it from the variable in one expansion, whose result is not read for % again, and inside
// the quotes the rest is plain text (a Windows path holds no double quote). /V:OFF keeps !NAME!
// unexpanded even where the registry turns delayed expansion on; /D skips AutoRun commands.
std::wstring viewer_command_line();

// A copy of an environment block (NAME=value entries, each ended by a NUL, the block by one more
// NUL; null for none) with `name` set to `value`: an entry of that name in any letter case is
// replaced, and the new entry goes where the block's case-blind order of names puts it.
std::wstring environment_block_with(const wchar_t* block, std::wstring_view name, std::wstring_view value);

}  // namespace tavrin::platform
