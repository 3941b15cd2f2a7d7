#pragma once
// The program's settings, read once by the front end and lent to the roles like the devices. Each
// has a built-in default fixed at build time (a CMake cache variable of the same name) and can be
// overridden at run time by an environment variable of that name. What each means and its default
// are in the manual page's ENVIRONMENT (doc/tavrin-m47-k2d-e.1); the test docs_one_home keeps these
// names equal to the manual's and to those the front end reads:
//   TAVRIN_STUN_HOST                 stun_host (the port, stun_port, is fixed)
//   TAVRIN_INTRODUCTION_SERVICE_URL  introduction_service_url
//   TAVRIN_INTRODUCTION_PUBLIC_KEY   introduction_public_key_b64
//   TAVRIN_CA_FILE                   ca_file
//   TAVRIN_ENGINE_LOG                engine_log
// LOCALAPPDATA, the base of this seat's local store, has no default.

#include <filesystem>
#include <optional>
#include <string>

namespace tavrin {

struct Settings {
    static constexpr unsigned short stun_port = 19302;

    std::string stun_host;
    std::string introduction_service_url;
    std::string introduction_public_key_b64;
    std::string ca_file;                                  // empty: the system's trust store
    std::string engine_log;                               // empty or "off": the engine logs nothing
    std::optional<std::filesystem::path> local_app_data;  // none: the variable is not set
};

}  // namespace tavrin
