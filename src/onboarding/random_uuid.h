#pragma once

#include <string>

namespace tavrin {

// A fresh random (version 4) UUID in its 36-character hyphenated lower-case form.
std::string random_uuid_v4();

}  // namespace tavrin
