// The Linux opener: "xdg-open <path>", found on PATH, run directly (no shell).
#include "platform/viewer.h"

#include "platform/child_process_linux.h"

namespace tavrin::platform {

Result<void> open_with_system_viewer(const std::filesystem::path& path) {
    const int exit_code = TRY(spawn_and_wait({"xdg-open", path.string()}, ChildStreams::Inherited));
    if (exit_code != 0) return fail_code("QR_DISPLAY_FAILED");
    return {};
}

}  // namespace tavrin::platform
