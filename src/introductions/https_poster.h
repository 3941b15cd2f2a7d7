#pragma once
// The one HTTPS exchange the program makes: POST a JSON body, read the status and the whole body.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tavrin {

// An introduction (under 3 KB) is the only body a success carries, and an error body is shown in
// one error line; nothing valid comes near this.
inline constexpr std::size_t largest_response_body = std::size_t{64} * 1024;

// How long the exchange may take: reaching the service (TCP and TLS) and the whole of it, the
// connection included. A service that stops answering ends the run instead of holding it.
inline constexpr std::chrono::milliseconds https_connect_limit{10'000};
inline constexpr std::chrono::milliseconds https_exchange_limit{30'000};

struct HttpsResponse {
    long status = 0;
    std::string body;  // the whole body as received, also for error statuses
};

// A TLS client certificate for the exchange, borrowed for its length: PEM texts, the certificate
// first and then any intermediates, and its private key (PKCS#8). The poster hands both to the TLS
// library from memory and keeps no copy of the key.
struct ClientCredential {
    std::string_view certificate_chain_pem;
    std::string_view private_key_pem;
};

class HttpsPoster {
public:
    virtual ~HttpsPoster() = default;
    // Transport failures (name resolution, connection, TLS, reading, either time limit) are the
    // client's own errors; any status the server sends is a response. A body of more than
    // largest_response_body bytes ends the exchange with "INTRODUCTION_RESPONSE_TOO_LARGE" before
    // more of it is buffered. With a credential the client presents it if the server asks for one;
    // without, it presents none.
    virtual Result<HttpsResponse> post_json(const std::string& url, std::string_view body,
                                            std::optional<ClientCredential> credential) = 0;
};

}  // namespace tavrin
