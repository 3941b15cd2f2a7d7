/*
 * Binds libcurl's functions and initialises the library on the first load_curl call, then hands
 * every caller the same stored result. A returned failure is stored too: later calls get the same
 * error without a new attempt.
 */
#include "platform/curl_library.h"

#include <mutex>
#include <string>

namespace tavrin::platform {
namespace {

Result<const CurlLibrary*> open_curl() {
    // Static because callers keep using the returned pointer.
    static CurlLibrary library;
    library = TRY(bind_curl_functions());
    if (CURLcode code = library.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return fail(Error::component(std::string("curl_global_init failed: ") + library.easy_strerror(code)));
    return &library;
}

}  // namespace

Result<const CurlLibrary*> load_curl() {
    static std::once_flag once;
    static Result<const CurlLibrary*> loaded = fail(Error::component("libcurl not loaded"));
    std::call_once(once, [] { loaded = open_curl(); });
    return loaded;
}

}  // namespace tavrin::platform
