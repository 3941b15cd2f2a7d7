// The introduction service's response: the first byte picks the status, the rest is the body.
// Whatever it leads to is stored in a scratch store, emptied after each input.
#include <array>
#include <optional>

#include "fuzz_support.h"
#include "introductions/introduction_client.h"
#include "platform/system_clock.h"

namespace {

class CannedPoster final : public tavrin::HttpsPoster {
public:
    CannedPoster(long status, std::string body) : response_{status, std::move(body)} {}
    tavrin::Result<tavrin::HttpsResponse> post_json(const std::string&, std::string_view,
                                                    std::optional<tavrin::ClientCredential>) override {
        return response_;
    }

private:
    tavrin::HttpsResponse response_;
};

constexpr std::array<long, 8> statuses = {200, 201, 299, 204, 300, 404, 500, 100};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tavrin::fuzz::ScratchStore& scratch = tavrin::fuzz::scratch_store("seat-b");
    if (size == 0) return 0;
    CannedPoster poster(statuses[data[0] % statuses.size()], std::string(tavrin::fuzz::text_of(data + 1, size - 1)));
    tavrin::platform::SystemClock clock;
    (void)tavrin::request_secure_introduction(scratch.settings, tavrin::LocalStore::open(scratch.settings), poster,
                                              clock);
    std::filesystem::remove_all(scratch.store / "Introductions");
    return 0;
}
