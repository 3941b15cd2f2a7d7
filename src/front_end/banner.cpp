#include "front_end/banner.h"

#include "core/error.h"
#include "core/settings.h"

namespace tavrin {

std::string banner_text(const std::string& stun_host) {
    return "TAVRIN_M47_P6_K2D_E=RUNNING\n"
           "IMPLEMENTATION_STATE=EXPERIMENTAL\n"
           "PRODUCTION_BUILD_AUTHORITY=NONE\n"
           "AUTHORITY_ESTABLISHED=FALSE\n"
           "REAL_AUDIO_ENDPOINT_USED=FALSE\n"
           "TURN_CONFIGURED=FALSE\n"
           "STUN_SERVER=" +
           escape_controls(stun_host) + ":" + std::to_string(settings::stun_port) + "\n\n";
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
