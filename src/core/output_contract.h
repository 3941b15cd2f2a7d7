#pragma once
// The program's output contract: the fixed texts that scripts, operators and the far side's reader
// rely on, byte for byte. They stay fixed; a change here is a change of the program's interface,
// never a clean-up, and wants its readers changed with it. The single status lines are part of it
// too, but each is written with its key where it is printed (status_line("KEY", value)).

#include <string>
#include <string_view>

namespace tavrin::contract {

// The banner every run prints first, before the role's lines. STUN_SERVER=<host>:<port> and an
// empty line follow these lines.
inline constexpr std::string_view banner_lines =
    "TAVRIN_M47_P6_K2D_E=RUNNING\n"
    "IMPLEMENTATION_STATE=EXPERIMENTAL\n"
    "PRODUCTION_BUILD_AUTHORITY=NONE\n"
    "AUTHORITY_ESTABLISHED=FALSE\n"
    "REAL_AUDIO_ENDPOINT_USED=FALSE\n"
    "TURN_CONFIGURED=FALSE\n";
inline constexpr std::string_view stun_server_key = "STUN_SERVER";

// The state block that ends a call both sides passed.
inline constexpr std::string_view final_state_block =
    "\n"
    "===== K2D-B STATE =====\n"
    "TWO_WINDOWS_REQUIRED=TRUE\n"
    "DIFFERENT_NETWORKS_REQUIRED=TRUE\n"
    "WEBRTC_CONNECTED=PASS\n"
    "OPUS_ENCODE=PASS\n"
    "RTP_TRANSMIT=PASS\n"
    "RTP_RECEIVE=PASS\n"
    "OPUS_DECODE=PASS\n"
    "OPUS_DECODED_SIGNAL=PASS\n"
    "REAL_AUDIO_ENDPOINT_USED=FALSE\n"
    "TURN_CONFIGURED=FALSE\n"
    "AUTHORITY_ESTABLISHED=FALSE\n"
    "IMPLEMENTATION_FREEZE=FALSE\n"
    "M47_P6_K2D_C=PASS\n";

// A failed run: one line on standard error, "Error: <diagnostic>", and exit status 1. The
// program's own codes read as Custom { kind: Other, error: "<CODE>" } in that line.
inline std::string error_line(std::string_view diagnostic) { return "Error: " + std::string(diagnostic) + "\n"; }
inline std::string code_diagnostic(std::string_view escaped_code) {
    return "Custom { kind: Other, error: \"" + std::string(escaped_code) + "\" }";
}
inline constexpr int exit_failed = 1;
// The runtime could not be built: its own line on standard error and this status.
inline constexpr int exit_runtime_not_built = 101;
inline std::string runtime_not_built_line(std::string_view what) {
    return "Failed building the Runtime: " + std::string(what) + "\n";
}

// The signal-file reader's wording for a description kind it does not know.
inline std::string unknown_variant_text(std::string_view name) {
    return "JSON error: unknown variant \"" + std::string(name) +
           "\", expected one of \"Unspecified\", \"offer\", \"pranswer\", \"answer\", \"rollback\"";
}

// The ids announced for the local audio track in every description.
inline constexpr std::string_view stream_id = "tavrin-k2d-stream";
inline constexpr std::string_view track_id = "tavrin-k2d-track";

}  // namespace tavrin::contract
