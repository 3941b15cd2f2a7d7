#include "platform/curl_https_poster.h"

#include <memory>
#include <optional>

#include "platform/curl_library.h"

namespace tavrin::platform {
namespace {

// Not core/releaser.h: libcurl is loaded at run time, so its release functions are pointers in
// the loaded library, known only then, and each deleter carries them.
struct EasyDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct HeaderListDeleter {
    const CurlLibrary* curl;
    void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

Error curl_error(const CurlLibrary& curl, CURLcode code, const char* detail) {
    std::string text = curl.easy_strerror(code);
    if (detail[0] != '\0') text += std::string(": ") + detail;
    return Error::component(text);
}

struct BodySink {
    std::string* body;
    bool too_large = false;
};

// Returning less than was handed over makes libcurl stop the transfer (CURLE_WRITE_ERROR).
size_t append_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    if (n > largest_response_body - sink->body->size()) {
        sink->too_large = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

}  // namespace

Result<HttpsResponse> CurlHttpsPoster::post_json(const std::string& url, std::string_view body,
                                                 std::optional<ClientCredential> credential) {
    const CurlLibrary& curl = *TRY(load_curl());
    EasyHandle handle(curl.easy_init(), EasyDeleter{&curl});
    if (!handle) return fail(Error::component("curl_easy_init failed"));
    HeaderList headers(curl.slist_append(nullptr, "Content-Type: application/json"), HeaderListDeleter{&curl});
    if (!headers) return fail(Error::component("curl_slist_append failed"));

    HttpsResponse response;
    BodySink sink{&response.body};
    char detail[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl.easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, detail);
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(https_connect_limit.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(https_exchange_limit.count()));
    // The CA file is opened by OpenSSL, on Windows by its UTF-8 name turned to UTF-16, so a user's
    // folder need not fit the ANSI code page; one that cannot be read ends the exchange with curl's
    // error, which names the file.
    if (!ca_file_.empty()) {
        set(CURLOPT_CAINFO, ca_file_.c_str());
    } else {
#ifdef _WIN32
        // The Windows root store; on Linux, libcurl's own default bundle is the system's.
        set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
    // From memory, never through a file name. NOCOPY: libcurl keeps pointers into the caller's
    // buffers, which outlive the handle, so the key is never copied into memory nobody wipes. A
    // blob's pointer is not const, but libcurl only reads through it.
    curl_blob certificate_blob{}, key_blob{};
    if (credential) {
        certificate_blob = curl_blob{const_cast<char*>(credential->certificate_chain_pem.data()),
                                     credential->certificate_chain_pem.size(), CURL_BLOB_NOCOPY};
        key_blob = curl_blob{const_cast<char*>(credential->private_key_pem.data()), credential->private_key_pem.size(),
                             CURL_BLOB_NOCOPY};
        set(CURLOPT_SSLCERTTYPE, "PEM");
        set(CURLOPT_SSLCERT_BLOB, &certificate_blob);
        set(CURLOPT_SSLKEYTYPE, "PEM");
        set(CURLOPT_SSLKEY_BLOB, &key_blob);
    }
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(CURLOPT_POSTFIELDS, body.data());
    set(CURLOPT_WRITEFUNCTION, append_body);
    set(CURLOPT_WRITEDATA, &sink);
    // A declared length over the limit is refused before any of the body arrives.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(largest_response_body));
    if (code != CURLE_OK) return fail(curl_error(curl, code, detail));

    code = curl.easy_perform(h);
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) return fail_code("INTRODUCTION_RESPONSE_TOO_LARGE");
    if (code != CURLE_OK) return fail(curl_error(curl, code, detail));
    code = curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    if (code != CURLE_OK) return fail(curl_error(curl, code, detail));
    return response;
}

}  // namespace tavrin::platform
