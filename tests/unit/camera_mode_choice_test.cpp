/*
 * Feeds lists of camera modes to fastest_camera_mode and compares the mode it returns with the
 * expected one. The parameterised cases pass accepted_pixel_formats and cover rates, ties, unknown
 * rates and an empty list. A separate test passes a shorter format list, to show that the list
 * filters as well as ranks.
 */
#include <gtest/gtest.h>

#include "platform/camera_mode_choice.h"

namespace tavrin::platform {
namespace {

using F = PixelFormat;

struct ModeCase {
    const char* name;
    std::vector<CameraMode> modes;
    std::optional<std::size_t> chosen;  // index into modes
};

class FastestMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FastestMode, IsChosen) {
    const auto& c = GetParam();
    const auto mode = fastest_camera_mode(c.modes, accepted_pixel_formats);
    // Presence must agree first: past the early return, c.chosen is known to hold an index.
    ASSERT_EQ(mode.has_value(), c.chosen.has_value());
    if (!mode) return;
    const CameraMode& expected = c.modes[*c.chosen];
    EXPECT_EQ(mode->format, expected.format);
    EXPECT_EQ(mode->width, expected.width);
    EXPECT_EQ(mode->height, expected.height);
    EXPECT_EQ(mode->interval_denominator, expected.interval_denominator);
}

// The last two numbers are seconds per frame as a fraction, so 2/60 ties with 1/30 and the picture
// size decides; 0/0 is an unknown rate.
INSTANTIATE_TEST_SUITE_P(
    Modes, FastestMode,
    ::testing::Values(
        // The rate decides, whatever the resolution and the format.
        ModeCase{"HighestRateAnyResolution",
                 {{F::Mjpeg, 1920, 1080, 1, 30}, {F::Yuyv, 640, 480, 1, 60}, {F::Mjpeg, 1280, 720, 1, 30}},
                 1},
        // Rates are fractions: 1001/60000 (59.94/s) is slower than 1/60.
        ModeCase{"FractionalRates", {{F::Nv12, 640, 480, 1001, 60000}, {F::Gray, 320, 240, 1, 60}}, 1},
        ModeCase{"TieGoesToEarlierFormat", {{F::RawRgb, 640, 480, 1, 30}, {F::Yuyv, 640, 480, 1, 30}}, 1},
        ModeCase{"TieInFormatGoesToLargerPicture", {{F::Mjpeg, 640, 480, 1, 30}, {F::Mjpeg, 1280, 720, 2, 60}}, 1},
        ModeCase{"UnknownRateIsSlowest", {{F::Mjpeg, 1280, 720, 0, 0}, {F::RawBgr, 160, 120, 1, 5}}, 1},
        ModeCase{"OnlyUnknownRates", {{F::Yuyv, 640, 480, 0, 0}, {F::Mjpeg, 640, 480, 0, 0}}, 1},
        ModeCase{"Nothing", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// YUYV at 120 frames a second would win on rate, but the list passed here lacks it, so grey at 15
// is taken.
TEST(FastestMode, IgnoresFormatsNotAccepted) {
    const std::vector<CameraMode> modes = {{F::Yuyv, 640, 480, 1, 120}, {F::Gray, 640, 480, 1, 15}};
    const PixelFormat only_gray[] = {F::Gray};
    const auto mode = fastest_camera_mode(modes, only_gray);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->format, F::Gray);
}

}  // namespace
}  // namespace tavrin::platform
