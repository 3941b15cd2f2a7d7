#pragma once
// The roles "present", "accept" and "decline" over an introduction file from another seat.

#include <filesystem>

#include "core/clock.h"
#include "core/error.h"
#include "core/settings.h"
#include "introductions/local_store.h"

namespace tavrin {

// Each runs its operation, then prints its status lines (the front end prints
// "ROLE=accept"/"ROLE=decline"; present prints its own role line once the file verified). Only
// accept keeps a file, in the store it is lent.
Result<void> run_present(const Settings& settings, const std::filesystem::path& path, Clock& clock);
Result<void> run_accept(const Settings& settings, const Result<LocalStore>& store, const std::filesystem::path& path,
                        Clock& clock);
Result<void> run_decline(const Settings& settings, const std::filesystem::path& path, Clock& clock);

}  // namespace tavrin
