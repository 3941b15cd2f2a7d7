#pragma once
// What the process sets about itself before anything else runs. One source per system
// (process_start_<system>.cpp).

namespace tavrin {

// On Windows: DLLs loaded from now on come from the system folder only, never from the program's
// folder or the current one, where a file of the same name may have been put (a Downloads folder).
void restrict_library_search();

}  // namespace tavrin
