#pragma once
// Reads the settings from the environment, once, at start; the roles get them lent.

#include "core/settings.h"

namespace tavrin {

// Each TAVRIN_* variable that is set replaces its built-in default; LOCALAPPDATA is taken as it is.
Settings settings_from_environment();

}  // namespace tavrin
