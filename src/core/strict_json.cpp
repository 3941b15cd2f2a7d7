/*
 * Parses JSON more strictly than the library does by default, then lets callers pull out members
 * with a checked type. Parsing comes first and gives a whole document; the require functions then
 * read from it, and each failure becomes a component error prefixed "JSON error: ".
 */
#include "core/strict_json.h"

#include <set>
#include <vector>

namespace tavrin {

Result<Json> parse_strict_json(std::string_view bytes) {
    // The library would skip a leading byte-order mark silently, so it is refused before parsing.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return fail(Error::component("JSON error: byte-order mark at line 1, column 1"));
    // The library's lexer takes a NUL as the end of input, so text after one would go unread.
    if (auto nul = bytes.find('\0'); nul != std::string_view::npos)
        return fail(Error::component("JSON error: NUL byte at offset " + std::to_string(nul)));

    // One set of names per object still open, innermost last: in {"a":{"a":1}} the two names land
    // in different sets and are no duplicate.
    std::vector<std::set<std::string>> names;
    std::string duplicate;
    Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: names.emplace_back(); break;
            case Json::parse_event_t::object_end: names.pop_back(); break;
            case Json::parse_event_t::key:
                // Only the first repeated name is kept for the message.
                if (!names.back().insert(parsed.get<std::string>()).second && duplicate.empty())
                    duplicate = parsed.get<std::string>();
                break;
            default: break;
        }
        // True keeps every value; the callback only observes, and a duplicate is reported once
        // parsing ends, so a syntax error wins.
        return true;
    };
    try {
        Json value = Json::parse(bytes.begin(), bytes.end(), callback, true, false);
        if (!duplicate.empty()) return fail(Error::component("JSON error: duplicate member \"" + duplicate + "\""));
        return value;
    } catch (const Json::exception& e) {
        return fail(Error::component(std::string("JSON error: ") + e.what()));
    }
}

Result<void> require_object(const Json& value, std::string_view what) {
    if (!value.is_object())
        return fail(Error::component("JSON error: invalid type: expected " + std::string(what) + " object"));
    return {};
}

Result<std::string> require_string(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return fail(Error::component(std::string("JSON error: missing member \"") + name + "\""));
    if (!it->is_string())
        return fail(Error::component(std::string("JSON error: invalid type for \"") + name + "\": expected a string"));
    return it->get<std::string>();
}

Result<std::uint64_t> require_u64(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return fail(Error::component(std::string("JSON error: missing member \"") + name + "\""));
    // Refuses -1 (signed), 1.0 (floating point) and 18446744073709551616, which overflows and is
    // parsed as floating point.
    if (!it->is_number_unsigned())
        return fail(Error::component(std::string("JSON error: invalid value for \"") + name +
                                     "\": expected an integer from 0 to 18446744073709551615"));
    return it->get<std::uint64_t>();
}

Result<const Json*> require_member_object(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return fail(Error::component(std::string("JSON error: missing member \"") + name + "\""));
    if (!it->is_object())
        return fail(Error::component(std::string("JSON error: invalid type for \"") + name + "\": expected an object"));
    // Points into the caller's object, so it is valid only while that object lives unchanged.
    return &*it;
}

}  // namespace tavrin
