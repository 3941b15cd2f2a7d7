#pragma once
// The one HTTPS exchange the program makes: POST a JSON body, read the status and the whole body.

#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

struct HttpsResponse {
    long status = 0;
    std::string body;  // the whole body as received, also for error statuses
};

class HttpsPoster {
public:
    virtual ~HttpsPoster() = default;
    // Transport failures (name resolution, connection, TLS, reading) are the client's own errors;
    // any status the server sends is a response.
    virtual Result<HttpsResponse> post_json(const std::string& url, std::string_view body) = 0;
};

}  // namespace tavrin
