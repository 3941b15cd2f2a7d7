#pragma once
// The "add-intercom" role: this seat's QR picture, fetched, stored and shown.

#include "core/clock.h"
#include "core/error.h"
#include "core/settings.h"
#include "introductions/https_poster.h"
#include "introductions/local_store.h"
#include "onboarding/file_viewer.h"

namespace tavrin {

// The "add-intercom" role: fetch this seat's introduction and store it in the store's outbound
// folder, then show its QR picture with the viewer.
Result<void> add_intercom(const Settings& settings, const Result<LocalStore>& store, HttpsPoster& poster, Clock& clock,
                          FileViewer& viewer);

}  // namespace tavrin
