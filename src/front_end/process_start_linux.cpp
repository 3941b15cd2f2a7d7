#include "front_end/process_start.h"

namespace tavrin {

// Shared libraries come from the system's own paths; nothing to restrict.
Result<void> restrict_library_search() { return {}; }

}  // namespace tavrin
