#pragma once
// The one HTTPS exchange the program makes: POST a JSON body, read the status and the whole body.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// An introduction (under 3 KB) is the only body a success carries, and an error body is shown in
// one error line; nothing valid comes near this.
inline constexpr std::size_t largest_response_body = std::size_t{64} * 1024;

struct HttpsResponse {
    long status = 0;
    std::string body;  // the whole body as received, also for error statuses
};

class HttpsPoster {
public:
    virtual ~HttpsPoster() = default;
    // Transport failures (name resolution, connection, TLS, reading) are the client's own errors;
    // any status the server sends is a response. A body of more than largest_response_body bytes
    // ends the exchange with "INTRODUCTION_RESPONSE_TOO_LARGE" before more of it is buffered.
    virtual Result<HttpsResponse> post_json(const std::string& url, std::string_view body) = 0;
};

}  // namespace tavrin
