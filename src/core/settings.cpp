/*
 * Looks up each value in the environment on every call and falls back to a string fixed at build
 * time.
 */
#include "core/settings.h"

#include <cstdlib>

namespace tavrin::settings {
namespace {

std::string setting(const char* name, const char* built_in) {
    // A variable that is set but empty still overrides the default.
    if (const char* value = std::getenv(name)) return value;
    return built_in;
}

}  // namespace

std::string stun_host() { return setting("TAVRIN_STUN_HOST", TAVRIN_DEFAULT_STUN_HOST); }
std::string introduction_service_url() {
    return setting("TAVRIN_INTRODUCTION_SERVICE_URL", TAVRIN_DEFAULT_INTRODUCTION_SERVICE_URL);
}
std::string introduction_public_key_b64() {
    return setting("TAVRIN_INTRODUCTION_PUBLIC_KEY", TAVRIN_DEFAULT_INTRODUCTION_PUBLIC_KEY);
}
std::string ca_file() { return setting("TAVRIN_CA_FILE", TAVRIN_DEFAULT_CA_FILE); }

}  // namespace tavrin::settings
