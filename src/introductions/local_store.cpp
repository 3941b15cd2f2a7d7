#include "introductions/local_store.h"

#include <system_error>

#include "core/strict_json.h"
#include "core/text.h"
#include "introductions/local_files.h"

namespace tavrin {

Result<std::filesystem::path> local_store_dir(const Settings& settings) {
    if (!settings.local_app_data) return fail_code("LOCALAPPDATA_NOT_AVAILABLE");
    return *settings.local_app_data / "Tavrin";
}

Result<std::string> local_seat_id(const Settings& settings) {
    const std::filesystem::path file = TRY(local_store_dir(settings)) / "seat.json";
    auto bytes = read_whole_file(file, seat_file_limit);
    if (!bytes) {
        std::error_code ec;
        if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found)
            return fail_code("LOCAL_SEAT_NOT_PROVISIONED");
        return fail(bytes.error());
    }
    return parse_seat_file(*bytes);
}

Result<std::string> parse_seat_file(std::string_view bytes) {
    Json seat = TRY(parse_strict_json(bytes));
    TRY_VOID(require_object(seat, "a seat"));
    std::string seat_id = TRY(require_string(seat, "seat_id"));
    if (is_blank(seat_id)) return fail_code("LOCAL_SEAT_INVALID");
    return seat_id;
}

Result<void> create_directories(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(Error::os(ec));
    return {};
}

}  // namespace tavrin
