#pragma once
// What the process sets about itself before anything else runs. One source per system
// (process_start_<system>.cpp).

#include "core/error.h"

namespace tavrin {

// On Windows: DLLs loaded from now on come from the system folder only, never from the program's
// folder or the current one, where a file of the same name may have been put (a Downloads folder).
// The DLLs the exe imports at load time are found before any of the program runs; those that
// Windows does not already take from the system folder alone are delay-loaded, and so covered.
// Fails with the system's error when Windows refuses, and then the run must end: a later load
// could come from either folder.
Result<void> restrict_library_search();

}  // namespace tavrin
