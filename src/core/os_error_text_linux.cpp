/*
 * Returns the error code's own message, unchanged, for every category.
 */
#include "core/os_error_text.h"

namespace tavrin {

std::string os_error_text(const std::error_code& ec) { return ec.message(); }

}  // namespace tavrin
