// Placeholder until this role is built.
#include "onboarding/operator_introduction.h"

namespace tavrin {

Result<void> scan_intercom() { return fail_code("NOT_BUILT_YET"); }

}  // namespace tavrin
