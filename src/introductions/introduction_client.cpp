// Placeholder until this role is built.
#include "introductions/introduction_client.h"

namespace tavrin {

Result<void> run_introduction() { return fail_code("NOT_BUILT_YET"); }

}  // namespace tavrin
