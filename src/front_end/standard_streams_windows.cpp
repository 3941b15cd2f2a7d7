#include "front_end/standard_streams.h"

namespace tavrin {

// Windows has no SIGPIPE, and the program reaches files only through Win32 handles, which never
// take over the C runtime's descriptors 0, 1 and 2.
Result<void> secure_standard_streams() { return {}; }

}  // namespace tavrin
