/*
 * Turns a session description into JSON text and back, and carries that text to and from disk.
 * When writing, the whole text is made before the file is touched, so a description that cannot be
 * serialized leaves an existing file alone. When reading, the size limit is applied before
 * parsing, and both accepted JSON shapes get their kind through kind_from.
 */
#include "call/signal_file.h"

#include "call/state_names.h"

#include "core/output_contract.h"
#include "core/path_text.h"
#include "core/strict_json.h"
#include "core/whole_file.h"

namespace tavrin {
namespace {

// The match is exact: "offer" is accepted, "Offer" is an error.
Result<webrtc::SdpType> kind_from(const std::string& name) {
    if (auto type = sdp_type_from_string(name)) return *type;
    return fail(Error::component(contract::unknown_variant_text(name)));
}

}  // namespace

Result<std::string> signal_file_text(const webrtc::SessionDescription& description) {
    // The ordered type keeps insertion order, so "type" is written before "sdp".
    nlohmann::ordered_json json;
    json["type"] = std::string(to_string(description.type));
    json["sdp"] = description.sdp;
    // dump throws on text that is not valid UTF-8; callers get an error result instead.
    try {
        return json.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return fail(Error::component(std::string("JSON error: ") + e.what()));
    }
}

Result<void> write_signal_file(const std::string& path, const webrtc::SessionDescription& description) {
    std::string text = TRY(signal_file_text(description));
    return write_whole_file(path_from_text(path), text, ExistingName::Replace);
}

Result<webrtc::SessionDescription> parse_signal_file(std::string_view bytes) {
    Json value = TRY(parse_strict_json(bytes));
    if (value.is_array()) {
        if (value.size() != 2)
            return fail(Error::component("JSON error: invalid length " + std::to_string(value.size()) +
                                         ", expected a session description as [type, sdp]"));
        // Checked first because get<std::string> throws on any other JSON type.
        if (!value[0].is_string() || !value[1].is_string())
            return fail(Error::component("JSON error: invalid type: expected [type, sdp] as two strings"));
        return webrtc::SessionDescription{TRY(kind_from(value[0].get<std::string>())), value[1].get<std::string>()};
    }
    TRY_VOID(require_object(value, "a session description"));
    std::string type = TRY(require_string(value, "type"));
    std::string sdp = TRY(require_string(value, "sdp"));
    // The kind is judged last: with an unknown type and no "sdp", the missing member is what gets
    // reported.
    return webrtc::SessionDescription{TRY(kind_from(type)), std::move(sdp)};
}

Result<webrtc::SessionDescription> read_signal_file(const std::string& path) {
    std::string bytes = TRY(read_bounded_file(path_from_text(path), signal_file_limit));
    return parse_signal_file(bytes);
}

}  // namespace tavrin
