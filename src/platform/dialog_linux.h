#pragma once
// The Linux forms of the Yes/No question: a desktop dialog through zenity, or the terminal.

#include <string_view>

#include "onboarding/dialog.h"

namespace tavrin::platform {

// True when a desktop session is present (DISPLAY or WAYLAND_DISPLAY set) and zenity is on PATH.
bool desktop_dialog_available();

// Runs zenity's question dialog: exit 0 → Yes, 1 → No, anything else (or no start) → Other with
// code 0.
DialogAnswer ask_with_zenity(std::string_view caption, std::string_view text);

// Asks on a terminal: writes the question to out_fd and reads lines from in_fd until one is
// y/yes (Yes) or n/no (No), in any letter case; a line keeps at most 4 KiB, and a longer one is
// no answer. End of input gives Other with code 0.
DialogAnswer ask_on_terminal(int in_fd, int out_fd, std::string_view caption, std::string_view text);

}  // namespace tavrin::platform
