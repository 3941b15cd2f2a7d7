/*
 * Assembles the banner from contract constants, the STUN host and the fixed port, and holds the
 * usage text as one literal.
 */
#include "front_end/banner.h"

#include "core/error.h"
#include "core/output_contract.h"
#include "core/settings.h"

namespace tavrin {

std::string banner_text(const std::string& stun_host) {
    // Ends in key=host:port, and the second newline leaves a blank line after it. The host is
    // escaped because it is the one part passed in.
    return std::string(contract::banner_lines) + std::string(contract::stun_server_key) + "=" +
           escape_controls(stun_host) + ":" + std::to_string(Settings::stun_port) + "\n\n";
}

const char* usage_text() {
    return "USAGE:\n"
           "  tavrin-m47-k2d-e.exe add-intercom\n"
           "  tavrin-m47-k2d-e.exe scan-intercom\n"
           "  tavrin-m47-k2d-e.exe introduction\n"
           "  tavrin-m47-k2d-e.exe present <INTRODUCTION_JSON>\n"
           "  tavrin-m47-k2d-e.exe accept <INTRODUCTION_JSON>\n"
           "  tavrin-m47-k2d-e.exe decline <INTRODUCTION_JSON>\n"
           "  tavrin-m47-k2d-e.exe offer\n"
           "  tavrin-m47-k2d-e.exe answer\n";
}

}  // namespace tavrin
