#include "front_end/process_start.h"

#include <windows.h>

namespace tavrin {

// Covers every later LoadLibrary, the Media Foundation DLLs the camera loads included. The DLLs
// the program imports at load time are resolved before this runs; see the README for them.
void restrict_library_search() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace tavrin
