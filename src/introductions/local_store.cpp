/*
 * Places the store under the configured directory and reads the seat id from it, with
 * parse_seat_file judging the bytes that LocalStore::seat_id has read.
 */
#include "introductions/local_store.h"

#include "core/path_text.h"
#include "core/strict_json.h"
#include "core/text.h"
#include "introductions/local_files.h"

namespace tavrin {

Result<LocalStore> LocalStore::open(const Settings& settings) {
    if (!settings.local_app_data) return fail_code("LOCALAPPDATA_NOT_AVAILABLE");
    return LocalStore(*settings.local_app_data / "Tavrin");
}

Result<std::string> LocalStore::seat_id() const {
    const std::filesystem::path file = seat_file();
    auto bytes = read_whole_file(file, seat_file_limit);
    if (!bytes) {
        // Asked after the read has failed, so a file that is there but unreadable keeps its own
        // error.
        if (is_absent(file)) return fail_code("LOCAL_SEAT_NOT_PROVISIONED");
        return fail(bytes.error());
    }
    // Comes before parsing, so a wrongly saved file is reported by its encoding, not as broken
    // JSON.
    if (auto encoding = unicode_form_other_than_utf8(*bytes))
        return fail_code("LOCAL_SEAT_FILE_WRONG_ENCODING:" + path_text(file) + ":" + std::string(*encoding));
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
