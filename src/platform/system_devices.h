#pragma once
// This machine's devices behind the interfaces the roles use. Only the front end builds them.

#include <memory>
#include <string>

#include "introductions/https_poster.h"
#include "onboarding/dialog.h"
#include "onboarding/file_viewer.h"

namespace tavrin::platform {

// A desktop dialog, or the question on the controlling terminal; a message box on Windows.
std::unique_ptr<YesNoDialog> system_yes_no_dialog();
// The system opener for the file's type.
std::unique_ptr<FileViewer> system_file_viewer();
// libcurl; `ca_file` is the trust file for the server's certificate, empty for the system's store.
std::unique_ptr<HttpsPoster> system_https_poster(std::string ca_file);

}  // namespace tavrin::platform
