// The service exchange as the client sees it, with a fake HTTPS client in place of the network.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "../support/local_seat.h"
#include "../support/seat_credentials.h"
#include "../support/temp_dir.h"
#include "introductions/introduction_client.h"
#include "platform/system_clock.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// The real time is good enough here: each request below is expected to fail, and no expectation
// looks at a time.
platform::SystemClock clock;

// Gives the same answer to each call and records what it was sent. The call count matters as much
// as the contents, since an unchanged count is how the tests show that no request went out.
class FakePoster final : public HttpsPoster {
public:
    explicit FakePoster(Result<HttpsResponse> answer) : answer_(std::move(answer)) {}
    Result<HttpsResponse> post_json(const std::string& url, std::string_view body,
                                    std::optional<ClientCredential> credential) override {
        ++calls;
        last_url = url;
        last_body = body;
        // Cleared first, so that a bare request after one with a credential does not leave the
        // older texts to be mistaken for its own.
        last_credential.reset();
        if (credential)
            last_credential = {std::string(credential->certificate_chain_pem), std::string(credential->private_key_pem)};
        return answer_;
    }
    int calls = 0;
    std::string last_url, last_body;
    std::optional<std::pair<std::string, std::string>> last_credential;  // certificate text, key text

private:
    Result<HttpsResponse> answer_;
};

class IntroductionRequest : public ::testing::Test {
protected:
    // Runs before each test, also those of the parameterized class derived from this one, so a
    // seat named seat-a is there unless a test takes the store away.
    void SetUp() override { testing::provision_seat(dir_.path(), "seat-a"); }

    testing::TempDir dir_;
    // Uses dir_ in its initializer, so dir_ has to stay declared above it: members are initialized
    // in the order of their declaration.
    Settings settings_{.introduction_service_url = "https://service.test.invalid/base", .local_app_data = dir_.path()};
};

TEST_F(IntroductionRequest, PostsThisSeatToTheCreatePathOfTheBaseUrl) {
    // A 403 ends the exchange right after the post, which is all this test needs to see what was
    // sent.
    FakePoster poster(HttpsResponse{403, "no"});
    EXPECT_FALSE(request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock));
    EXPECT_EQ(poster.calls, 1);
    // The path of the base URL is kept: /base stays and /v1/introduction/create is added behind
    // it.
    EXPECT_EQ(poster.last_url, "https://service.test.invalid/base/v1/introduction/create");
    EXPECT_EQ(poster.last_body, R"({"seat_id":"seat-a"})");
}

// The store's credential goes with the request as its two texts; without one the request goes
// bare; a faulty one ends the run before the request.
TEST_F(IntroductionRequest, PresentsTheSeatCredentialOnlyWhenTheStoreHoldsASoundOne) {
    FakePoster poster(HttpsResponse{403, "no"});
    EXPECT_FALSE(request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock));
    EXPECT_EQ(poster.calls, 1);
    EXPECT_FALSE(poster.last_credential.has_value());

    // Two separate keys: the certificate is made for the seat's key with the CA's key as issuer,
    // and only the seat's private key is written to the store.
    auto ca = testing::make_test_key("EC"), seat = testing::make_test_key("ED25519");
    const std::string certificate = testing::certificate_pem(seat.get(), "seat-a", ca.get(), "client CA");
    const std::string key = testing::pkcs8_pem(seat.get());
    testing::write_seat_credential(dir_.path(), certificate, key);
    EXPECT_FALSE(request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock));
    EXPECT_EQ(poster.calls, 2);
    ASSERT_TRUE(poster.last_credential.has_value());
    EXPECT_EQ(poster.last_credential->first, certificate);
    EXPECT_EQ(poster.last_credential->second, key);

    // The key file stays behind, so the store now holds half a credential. That counts as faulty
    // and not as absent: the call fails with the certificate's own error, and the poster's count
    // stays at 2.
    fs::remove(dir_.path() / "Tavrin" / "seat-cert.pem");
    auto refused = request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text().starts_with("LOCAL_SEAT_CERTIFICATE_MISSING:")) << refused.error().diagnostic();
    EXPECT_EQ(poster.calls, 2);
}

TEST(IntroductionRequestBody, EscapesTheSeatIdAsAJsonString) {
    EXPECT_EQ(introduction_request_body("a\"b\\c\nd\x01 é/"), "{\"seat_id\":\"a\\\"b\\\\c\\nd\\u0001 é/\"}");
}

struct StatusCase {
    std::string name;
    long status;
    std::string body;
    std::optional<std::string> http_error;  // nothing: the body goes on to the JSON reader
};

// WithParamInterface is not itself a Test, so joining it to the fixture leaves a single Test base
// and keeps SetUp and the members.
class IntroductionStatus : public IntroductionRequest, public ::testing::WithParamInterface<StatusCase> {};

// Only 200 to 299 let the body through; anything else is an HTTP error with the trimmed body.
TEST_P(IntroductionStatus, DecidesBetweenHttpErrorAndReadingTheBody) {
    FakePoster poster(HttpsResponse{GetParam().status, GetParam().body});
    auto result = request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock);
    ASSERT_FALSE(result);
    if (GetParam().http_error) {
        EXPECT_TRUE(result.error().is_code(*GetParam().http_error)) << result.error().diagnostic();
    } else {
        // The status was accepted, so the failure comes from reading "not json" and has the
        // Component kind, not an HTTP error code.
        EXPECT_EQ(result.error().kind(), Error::Kind::Component) << result.error().diagnostic();
    }
    // Holds for both branches: a failed exchange leaves no Introductions folder behind.
    EXPECT_FALSE(fs::exists(dir_.path() / "Tavrin" / "Introductions"));
}

// 199 and 200, then 299 and 300, stand on the two sides of each limit. Trimming works on the ends
// only: " moved " gives "moved", while "a  b" keeps both inner blanks. In OnlyBlanks the last
// three bytes are U+2028, a blank outside ASCII, and the code then ends at its colon.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, IntroductionStatus,
    ::testing::Values(StatusCase{"Informational", 199, "early\n", "INTRODUCTION_HTTP_ERROR:199:early"},
                      StatusCase{"Ok", 200, "not json", std::nullopt},
                      StatusCase{"LastSuccess", 299, "not json", std::nullopt},
                      StatusCase{"Redirect", 300, " moved ", "INTRODUCTION_HTTP_ERROR:300:moved"},
                      StatusCase{"OnlyBlanks", 503, "\t\r\n \xE2\x80\xA8", "INTRODUCTION_HTTP_ERROR:503:"},
                      StatusCase{"InnerBlanksKept", 400, "\na  b\n", "INTRODUCTION_HTTP_ERROR:400:a  b"}),
    [](const auto& info) { return info.param.name; });

TEST_F(IntroductionRequest, TransportErrorIsPassedUpUnchanged) {
    FakePoster poster(fail(Error::component("Couldn't connect to server")));
    auto result = request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().diagnostic(), "Couldn't connect to server");
}

TEST_F(IntroductionRequest, NoSeatOrNoServiceMeansNoRequest) {
    // The answer would be a 200, but it is never used: both calls have to stop before the poster
    // is reached.
    FakePoster poster(HttpsResponse{200, ""});
    settings_.introduction_service_url = "";
    auto no_url = request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock);
    ASSERT_FALSE(no_url);
    EXPECT_TRUE(no_url.error().is_code("INTRODUCTION_SERVICE_URL_NOT_CONFIGURED"));

    // The address is put back before the store is taken away, so the second error can only come
    // from the missing local folder.
    settings_.introduction_service_url = "https://service.test.invalid";
    settings_.local_app_data.reset();
    auto no_seat = request_secure_introduction(settings_, LocalStore::open(settings_), poster, clock);
    ASSERT_FALSE(no_seat);
    EXPECT_TRUE(no_seat.error().is_code("LOCALAPPDATA_NOT_AVAILABLE"));

    EXPECT_EQ(poster.calls, 0);
}

}  // namespace
}  // namespace tavrin
