// libcurl looked up as a shared library, at the first HTTPS request.
#include <dlfcn.h>

#include <string>

#include "platform/curl_library.h"

namespace tavrin::platform {

Result<CurlLibrary> bind_curl_functions() {
    // The run-time name of libcurl's ABI 4, as every distribution installs it.
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): glibc keeps dlerror's text for each thread
    if (!handle) return fail(Error::component(std::string("libcurl could not be loaded: ") + ::dlerror()));
    CurlLibrary library{};
    std::string missing;
    auto find = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
        if (!slot) missing += std::string(missing.empty() ? "" : ", ") + name;
    };
    find(library.global_init, "curl_global_init");
    find(library.easy_init, "curl_easy_init");
    find(library.easy_setopt, "curl_easy_setopt");
    find(library.easy_perform, "curl_easy_perform");
    find(library.easy_getinfo, "curl_easy_getinfo");
    find(library.easy_cleanup, "curl_easy_cleanup");
    find(library.easy_strerror, "curl_easy_strerror");
    find(library.slist_append, "curl_slist_append");
    find(library.slist_free_all, "curl_slist_free_all");
    if (!missing.empty()) return fail(Error::component("libcurl lacks " + missing));
    return library;
}

}  // namespace tavrin::platform
