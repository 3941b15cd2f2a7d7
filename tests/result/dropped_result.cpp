// Must not compile with -Werror=unused-result: a Result dropped without a look is an error.
#include "core/error.h"

namespace {

tavrin::Result<void> may_fail() { return tavrin::fail_code("DROPPED"); }

}  // namespace

int main() {
    may_fail();
    return 0;
}
