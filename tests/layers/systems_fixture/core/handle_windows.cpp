// A Windows file: its own system's header is fine, Linux's is refused.
#include "core/handle_windows.h"
#include "core/descriptor_linux.h"
