#include "introductions/local_store.h"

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
        if (is_absent(file)) return fail_code("LOCAL_SEAT_NOT_PROVISIONED");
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

}  // namespace tavrin
