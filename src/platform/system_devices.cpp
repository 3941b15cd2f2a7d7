/*
 * Hands out the file viewer and the HTTPS poster as owning pointers to their interfaces. The
 * viewer keeps no state: each open goes straight to open_with_system_viewer, whose result it
 * returns unchanged.
 */
#include "platform/system_devices.h"

#include "platform/curl_https_poster.h"
#include "platform/viewer.h"

namespace tavrin::platform {
namespace {

class SystemFileViewer final : public FileViewer {
public:
    Result<void> open(const std::filesystem::path& path) override { return open_with_system_viewer(path); }
};

}  // namespace

std::unique_ptr<FileViewer> system_file_viewer() { return std::make_unique<SystemFileViewer>(); }

std::unique_ptr<HttpsPoster> system_https_poster(std::string ca_file) {
    return std::make_unique<CurlHttpsPoster>(std::move(ca_file));
}

}  // namespace tavrin::platform
