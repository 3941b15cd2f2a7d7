// From one seat's stored QR picture to the other seat's contact: seat A's "introduction" role
// fetches and stores its introduction from the local authority; its SVG is rendered and held in
// front of seat B's (scripted) camera; seat B scans it and accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/local_authority.h"
#include "../support/local_seat.h"
#include "../support/recording_status_sink.h"
#include "../support/run_program.h"
#include "../support/scan_images.h"
#include "../support/svg_render.h"
#include "../support/temp_dir.h"
#include "core/text.h"
#include "onboarding/scan_intercom.h"
#include "../support/scan_flow_fakes.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// The SVG rendered by rsvg-convert at side × side pixels, as grey levels.
testing::GreyCanvas render_svg(const fs::path& svg, std::uint32_t side) {
    testing::GreyPicture picture = testing::render_svg_grey(svg, side);
    testing::GreyCanvas canvas(picture.width, picture.height);
    canvas.pixels = std::move(picture.pixels);
    return canvas;
}

// The picture as a 1280×720 camera would see it: smaller than the frame, on a grey background.
testing::GreyCanvas camera_view(const testing::GreyCanvas& picture) {
    testing::GreyCanvas view(1280, 720, 190);
    const std::uint32_t left = (view.width - picture.width) / 2, top = (view.height - picture.height) / 2;
    for (std::uint32_t y = 0; y < picture.height; ++y)
        std::copy_n(&picture.pixels[y * picture.width], picture.width, &view.pixels[(top + y) * view.width + left]);
    return view;
}

class ScanRoundTrip : public ::testing::TestWithParam<PixelFormat> {
protected:
    static void SetUpTestSuite() {
        authority_home_ = std::make_unique<testing::TempDir>();
        authority_ = std::make_unique<testing::LocalAuthority>(authority_home_->path());
    }
    static void TearDownTestSuite() {
        authority_.reset();
        authority_home_.reset();
    }

    static inline std::unique_ptr<testing::TempDir> authority_home_;
    static inline std::unique_ptr<testing::LocalAuthority> authority_;
    testing::TempDir seat_a_;
    testing::TempDir seat_b_;
};

TEST_P(ScanRoundTrip, StoredPictureBecomesTheOtherSeatsContact) {
    // Seat A: fetch, verify and store its introduction.
    testing::provision_seat(seat_a_.path(), "seat-a");
    const auto stored = testing::run_program_process(
        {.args = {"introduction"},
         .env = {{"LOCALAPPDATA", seat_a_.path().string()},
                 {"TAVRIN_INTRODUCTION_SERVICE_URL", authority_->url()},
                 {"TAVRIN_INTRODUCTION_PUBLIC_KEY", authority_->public_key()},
                 {"TAVRIN_CA_FILE", authority_->ca_file()}}});
    ASSERT_EQ(stored.exit_status, 0) << stored.err;
    const fs::path outbound = seat_a_.path() / "Tavrin" / "Introductions" / "Outbound";
    fs::path json_path;
    for (const auto& entry : fs::directory_iterator(outbound))
        if (entry.path().extension() == ".json") json_path = entry.path();
    ASSERT_FALSE(json_path.empty());
    const std::string introduction_id = json_path.stem().string();
    const std::string introduction = testing::slurp(json_path.string());

    // Seat B: its camera sees the rendered picture.
    const auto view = camera_view(render_svg(fs::path(json_path).replace_extension(".svg"), 600));
    const CameraFrame frame = GetParam() == PixelFormat::Mjpeg ? testing::mjpeg_frame(view, 75) : testing::yuyv_frame(view);
    const Settings seat_b{.introduction_public_key_b64 = authority_->public_key(),
                          .local_app_data = testing::provision_seat(seat_b_.path(), "seat-b")};
    testing::CameraScript camera{.grabs = {{frame}}};
    testing::FakeClock clock;
    testing::FakeCameraOpener cameras(camera, clock);
    testing::FakeDialog dialog(testing::said_yes, camera);

    testing::RecordingStatusSink printed;
    const auto result = scan_intercom(seat_b, LocalStore::open(seat_b), ScanDevices{cameras, dialog, clock});
    const std::string out = printed.take();
    ASSERT_TRUE(result) << result.error().diagnostic() << "\n" << out;

    const fs::path inbound = seat_b_.path() / "Tavrin" / "Introductions" / "Inbound";
    std::vector<fs::path> scanned(fs::directory_iterator(inbound), fs::directory_iterator{});
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(testing::slurp(scanned.front().string()), introduction);  // byte for byte

    const std::string relationship_id = "contact-" + sha256_hex("seat-b\nseat-a\n" + introduction_id).substr(0, 32);
    const fs::path relationship = seat_b_.path() / "Tavrin" / "Contacts" / (relationship_id + ".json");
    EXPECT_TRUE(fs::exists(relationship));
    EXPECT_NE(out.find("REMOTE_SEAT_ID=seat-a\nINTRODUCTION_ID=" + introduction_id + "\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("RELATIONSHIP_PATH=" + relationship.string() +
                              "\nCONTACT_RELATIONSHIP_ESTABLISHED=TRUE\nSCAN_INTERCOM_ACCEPT=PASS\n"))
        << out;
}

INSTANTIATE_TEST_SUITE_P(CameraFormats, ScanRoundTrip, ::testing::Values(PixelFormat::Mjpeg, PixelFormat::Yuyv),
                         [](const auto& info) { return std::string(to_string(info.param)); });

}  // namespace
}  // namespace tavrin
