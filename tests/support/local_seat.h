#pragma once
// A provisioned seat in a test's local store: LOCALAPPDATA/Tavrin/seat.json.

#include <filesystem>
#include <fstream>
#include <string>

namespace tavrin::testing {

// Writes `text` as the seat file under `local_app_data`; returns the file's path.
inline std::filesystem::path write_seat_file(const std::filesystem::path& local_app_data, const std::string& text) {
    std::filesystem::create_directories(local_app_data / "Tavrin");
    const std::filesystem::path file = local_app_data / "Tavrin" / "seat.json";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// A seat file naming `seat_id` (no characters JSON would escape); returns `local_app_data`.
inline std::filesystem::path provision_seat(const std::filesystem::path& local_app_data, const std::string& seat_id) {
    write_seat_file(local_app_data, "{\"seat_id\":\"" + seat_id + "\"}");
    return local_app_data;
}

}  // namespace tavrin::testing
