// A Linux file: its own system's header is fine, Windows' is refused.
#include "core/descriptor_linux.h"
#include "core/handle_windows.h"
