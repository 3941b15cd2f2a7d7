#include "front_end/environment_settings.h"

#include <cstdlib>

#ifdef _WIN32
#include "core/wide_text_windows.h"
#endif

namespace tavrin {
namespace {

// On Windows read as UTF-16, as every other outside text: the narrow environment is in the ANSI
// code page, which a user's file names need not fit.
std::string setting(const char* name, const char* built_in) {
#ifdef _WIN32
    const std::string_view narrow(name);
    const std::wstring wide_name(narrow.begin(), narrow.end());  // the names are ASCII
    if (const wchar_t* value = _wgetenv(wide_name.c_str())) return utf8_from_wide(value);
#else
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once at start, and nothing here sets the environment
    if (const char* value = std::getenv(name)) return value;
#endif
    return built_in;
}

std::optional<std::filesystem::path> local_app_data() {
#ifdef _WIN32
    const wchar_t* base = _wgetenv(L"LOCALAPPDATA");  // wide: user names need not fit the code page
#else
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once at start, and nothing here sets the environment
    const char* base = std::getenv("LOCALAPPDATA");
#endif
    if (base == nullptr) return std::nullopt;
    return std::filesystem::path(base);
}

}  // namespace

Settings settings_from_environment() {
    return Settings{
        .stun_host = setting("TAVRIN_STUN_HOST", TAVRIN_DEFAULT_STUN_HOST),
        .introduction_service_url = setting("TAVRIN_INTRODUCTION_SERVICE_URL", TAVRIN_DEFAULT_INTRODUCTION_SERVICE_URL),
        .introduction_public_key_b64 = setting("TAVRIN_INTRODUCTION_PUBLIC_KEY",
                                               TAVRIN_DEFAULT_INTRODUCTION_PUBLIC_KEY),
        .ca_file = setting("TAVRIN_CA_FILE", TAVRIN_DEFAULT_CA_FILE),
        .engine_log = setting("TAVRIN_ENGINE_LOG", TAVRIN_DEFAULT_ENGINE_LOG),
        .local_app_data = local_app_data(),
    };
}

}  // namespace tavrin
