#pragma once
// Signal files: one session description as pretty JSON, carried by hand between the machines.

#include <string>
#include <string_view>

#include "call/webrtc/peer_connection.h"
#include "core/bounded_file.h"
#include "core/error.h"

namespace tavrin {

inline constexpr std::string_view offer_file_name = "k2d-offer.json";
inline constexpr std::string_view answer_file_name = "k2d-answer.json";

// The exact bytes of the file: {"type": ..., "sdp": ...} with two-blank indentation, line feeds,
// no line feed at the end.
Result<std::string> signal_file_text(const webrtc::SessionDescription& description);

// Creates the file or replaces whatever is at its name (a link is replaced, never followed); a
// reader sees the old file or the whole new one, never part of it.
Result<void> write_signal_file(const std::string& path, const webrtc::SessionDescription& description);

// An object with "type" and "sdp" (any order, other members ignored) or the array [type, sdp].
// The kind is not checked against what the reader expects.
Result<webrtc::SessionDescription> parse_signal_file(std::string_view bytes);

// A session description with its candidates is a few kilobytes; nothing valid comes near this.
inline constexpr ReadLimit signal_file_limit{std::size_t{256} * 1024, "SIGNAL_FILE_TOO_LARGE",
                                             "SIGNAL_FILE_NOT_REGULAR"};

// The file system's error, signal_file_limit's codes, or parse_signal_file's.
Result<webrtc::SessionDescription> read_signal_file(const std::string& path);

}  // namespace tavrin
