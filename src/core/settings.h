#pragma once
// The program's settings, read once by the front end and lent to the roles like the devices. Each
// has a built-in default fixed at build time (a CMake cache variable of the same name) and can be
// overridden at run time by an environment variable of that name:
//   TAVRIN_STUN_HOST                 STUN server host name (port 19302 is fixed)
//   TAVRIN_INTRODUCTION_SERVICE_URL  base URL of the introduction service
//   TAVRIN_INTRODUCTION_PUBLIC_KEY   the introduction authority's Ed25519 public key, base64
//   TAVRIN_CA_FILE                   optional CA bundle trusted for the introduction service
//   TAVRIN_ENGINE_LOG                the WebRTC engine's own log on standard error: empty or "off"
//                                    (the default) for none, else a level (error ... trace)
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
