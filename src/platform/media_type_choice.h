#pragma once
// Choosing among a Media Foundation camera's native media types by the rule every camera follows
// (platform/camera_mode_choice.h): the highest frame rate among the formats the scanner reads.

#include <cstddef>
#include <optional>
#include <span>

#include "platform/media_type_layout.h"

namespace tavrin::platform {

// The index of the chosen type; among types equal in format, size and rate the first. Nothing
// when no type is in an accepted format.
std::optional<std::size_t> fastest_media_type(std::span<const VideoMediaType> types,
                                              std::span<const PixelFormat> accepted);

}  // namespace tavrin::platform
