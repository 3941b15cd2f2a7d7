// Placeholder until this role is built.
#include "introductions/inbound_introduction.h"

namespace tavrin {

Result<void> run_present(const std::filesystem::path&) { return fail_code("NOT_BUILT_YET"); }
Result<void> run_accept(const std::filesystem::path&) { return fail_code("NOT_BUILT_YET"); }
Result<void> run_decline(const std::filesystem::path&) { return fail_code("NOT_BUILT_YET"); }

}  // namespace tavrin
