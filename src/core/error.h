#pragma once
// One error type for the whole program. An error is either one of the program's own upper-case
// codes, or a component's own diagnostic text passed up unchanged.

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tavrin {

class Error {
public:
    enum class Kind { Code, Component };

    // The program's own failure, e.g. Error::code("ROLE_REQUIRED").
    static Error code(std::string code) { return Error(Kind::Code, std::move(code)); }
    // A component's failure (file system, JSON reader, WebRTC stack, ...), kept as it said it.
    static Error component(std::string diagnostic) { return Error(Kind::Component, std::move(diagnostic)); }
    // An operating-system error, e.g. "File exists (os error 17)".
    static Error os(std::error_code ec);
    static Error os(int errno_value);

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    bool is_code(std::string_view c) const { return kind_ == Kind::Code && text_ == c; }

    // The one-line form printed after "Error: ".
    std::string diagnostic() const;

private:
    Error(Kind k, std::string t) : kind_(k), text_(std::move(t)) {}
    Kind kind_;
    std::string text_;
};

// std::expected with the error type fixed. libstdc++ 12 does not mark std::expected
// [[nodiscard]], so a dropped error would pass in silence; this one cannot be dropped.
template <class T = void>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;
    Result(std::expected<T, Error> base) : std::expected<T, Error>(std::move(base)) {}
};

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail_code(std::string code) { return fail(Error::code(std::move(code))); }

// Escapes a text the way a debug string literal does: \\ \" \t \r \n \0, and any other control
// character as \u{hex}. Used for error codes so that outside text can never break the line.
std::string escape_debug(std::string_view text);

// Escapes only control characters (C0, DEL, C1) in the same form; everything else is unchanged.
std::string escape_controls(std::string_view text);

// Control characters as escape_controls writes them, and each byte that is not part of a UTF-8
// character as \xNN (two lower-case hexadecimal digits). For an error line, which must be UTF-8
// whatever outside text it repeats (a JSON reader quotes the bytes it stopped at, in whatever
// encoding the file was saved). Well-formed UTF-8 is unchanged.
std::string escape_for_line(std::string_view text);

// For a text a person reads in a dialog or at a terminal, where it must show what it holds: control
// characters as escape_controls writes them, and in the \u{hex} form also the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), the line and paragraph
// separators (U+2028, U+2029) and bytes that are not UTF-8. Everything else is unchanged.
std::string escape_for_display(std::string_view text);

}  // namespace tavrin

// TRY(expr): evaluates a Result; on error returns it from the enclosing function, otherwise
// yields the value. TRY_VOID for Result<void>.
//
// CO_TRY and CO_TRY_VOID: the same for coroutines, with co_return. g++ 12 fails on a co_await
// inside CO_TRY's expression (internal compiler error), so await into a local first and CO_TRY
// that; CO_TRY_VOID takes a co_await directly.
#define TAVRIN_TRY_WITH(leave, expr)                                        \
    ({                                                                      \
        auto _tavrin_r = (expr);                                            \
        if (!_tavrin_r) leave ::tavrin::fail(std::move(_tavrin_r.error())); \
        std::move(*_tavrin_r);                                              \
    })
#define TAVRIN_TRY_VOID_WITH(leave, expr)                                   \
    do {                                                                    \
        auto _tavrin_r = (expr);                                            \
        if (!_tavrin_r) leave ::tavrin::fail(std::move(_tavrin_r.error())); \
    } while (0)
#define TRY(expr) TAVRIN_TRY_WITH(return, expr)
#define TRY_VOID(expr) TAVRIN_TRY_VOID_WITH(return, expr)
#define CO_TRY(expr) TAVRIN_TRY_WITH(co_return, expr)
#define CO_TRY_VOID(expr) TAVRIN_TRY_VOID_WITH(co_return, expr)
