#pragma once
// Showing a file to the operator with the system's viewer for its type.

#include <filesystem>

#include "core/error.h"

namespace tavrin {

class FileViewer {
public:
    virtual ~FileViewer() = default;
    // Asks the system to show the file and waits for the opener (not the viewer) to exit.
    virtual Result<void> open(const std::filesystem::path& path) = 0;
};

}  // namespace tavrin
