#pragma once
// The texts every run of the program prints, as tests expect them.

#include <string>

namespace tavrin::testing {

// The banner with its empty line, for the given STUN host.
inline std::string expected_banner(const std::string& stun_host) {
    return "TAVRIN_M47_P6_K2D_E=RUNNING\n"
           "IMPLEMENTATION_STATE=EXPERIMENTAL\n"
           "PRODUCTION_BUILD_AUTHORITY=NONE\n"
           "AUTHORITY_ESTABLISHED=FALSE\n"
           "REAL_AUDIO_ENDPOINT_USED=FALSE\n"
           "TURN_CONFIGURED=FALSE\n"
           "STUN_SERVER=" +
           stun_host + ":19302\n\n";
}

// How one of the program's own codes reads as an error (the code as it appears escaped).
inline std::string code_diagnostic(const std::string& code) {
    return "Custom { kind: Other, error: \"" + code + "\" }";
}

// The error line of one of the program's own codes.
inline std::string code_line(const std::string& code) { return "Error: " + code_diagnostic(code) + "\n"; }

}  // namespace tavrin::testing
