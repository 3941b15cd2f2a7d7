#pragma once
// This seat's local store: the directory LOCALAPPDATA names, then "Tavrin". Files here are only
// ever created, never replaced or deleted.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/bounded_file.h"
#include "core/error.h"
#include "core/settings.h"

namespace tavrin {

// seat.json is a few dozen bytes; nothing valid comes near this.
inline constexpr ReadLimit seat_file_limit{std::size_t{64} * 1024, "LOCAL_SEAT_FILE_TOO_LARGE", "LOCAL_SEAT_FILE_NOT_REGULAR"};

// LOCALAPPDATA/Tavrin; "LOCALAPPDATA_NOT_AVAILABLE" when the variable is not set.
Result<std::filesystem::path> local_store_dir(const Settings& settings);

// This seat's id from Tavrin/seat.json ({"seat_id": "<non-blank>"}):
// "LOCALAPPDATA_NOT_AVAILABLE", "LOCAL_SEAT_NOT_PROVISIONED", seat_file_limit's codes, the
// reader's error or "LOCAL_SEAT_INVALID".
Result<std::string> local_seat_id(const Settings& settings);

// The seat id from the bytes of a seat file: the reader's error or "LOCAL_SEAT_INVALID".
Result<std::string> parse_seat_file(std::string_view bytes);

// Creates the directory and every missing parent; existing directories are fine.
Result<void> create_directories(const std::filesystem::path& dir);

}  // namespace tavrin
