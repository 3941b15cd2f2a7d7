#pragma once
// This seat's local store: the directory LOCALAPPDATA names, then "Tavrin". Files here are only
// ever created, never replaced or deleted.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// LOCALAPPDATA/Tavrin; "LOCALAPPDATA_NOT_AVAILABLE" when the variable is not set.
Result<std::filesystem::path> local_store_dir();

// This seat's id from Tavrin/seat.json ({"seat_id": "<non-blank>"}):
// "LOCALAPPDATA_NOT_AVAILABLE", "LOCAL_SEAT_NOT_PROVISIONED", the reader's error or
// "LOCAL_SEAT_INVALID".
Result<std::string> local_seat_id();

// Creates the directory and every missing parent; existing directories are fine.
Result<void> create_directories(const std::filesystem::path& dir);

// Creates the file exclusively (an existing name or link is an error), writes every byte,
// flushes it to stable storage, closes it, and makes the new name durable.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole file as bytes.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace tavrin
