#pragma once
// libcurl, loaded on the first HTTPS request instead of at program start: with the TLS, Kerberos,
// LDAP and SSH libraries it brings along it would be most of the start-up time and memory of every
// other role, which never talks HTTPS. On Windows it is linked into the program (over OpenSSL, whose
// libcrypto the program links anyway) and only its global initialisation waits.

#include <curl/curl.h>

#include "core/error.h"

namespace tavrin::platform {

// The few libcurl functions the HTTPS poster calls.
struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The functions of the system's libcurl: looked up in the shared library, or the linked-in ones.
// One source per system (curl_library_<system>.cpp).
Result<CurlLibrary> bind_curl_functions();

// Loads libcurl and runs its global initialisation once per process; later calls return the same
// library. Thread-safe. The library stays loaded until the process ends.
Result<const CurlLibrary*> load_curl();

}  // namespace tavrin::platform
