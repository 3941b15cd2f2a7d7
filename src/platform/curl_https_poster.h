#pragma once
// HttpsPoster over libcurl: HTTPS only, the usual certificate and host-name checks, no redirects,
// the interface's time limits, and a client certificate when one is given.

#include <string>

#include "introductions/https_poster.h"

namespace tavrin::platform {

class CurlHttpsPoster final : public HttpsPoster {
public:
    // ca_file: the trust file for the server's certificate; empty for the system's trust store.
    explicit CurlHttpsPoster(std::string ca_file) : ca_file_(std::move(ca_file)) {}
    Result<HttpsResponse> post_json(const std::string& url, std::string_view body,
                                    std::optional<ClientCredential> credential) override;

private:
    std::string ca_file_;
};

}  // namespace tavrin::platform
