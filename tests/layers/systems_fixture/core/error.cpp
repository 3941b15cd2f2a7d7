// A file built for both systems may include either system's header (behind its own #ifdef).
#include "core/descriptor_linux.h"
#include "core/handle_windows.h"
