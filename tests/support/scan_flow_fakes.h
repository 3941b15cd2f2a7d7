#pragma once
// Scripted camera and dialog (and the test clock) for the scan-intercom flow.

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "fake_clock.h"
#include "onboarding/camera.h"
#include "onboarding/dialog.h"

namespace tavrin::testing {

// One grab: the frame it gives (or its error) and how long the grab blocks.
struct Grab {
    std::variant<CameraFrame, Error> result;
    std::chrono::milliseconds takes{0};
};

// What the flow did with the camera; shared with the fake so it outlives it.
struct CameraScript {
    std::optional<Error> open_error;
    std::optional<Error> stream_error;
    std::vector<Grab> grabs;  // the last one repeats
    bool opened = false;
    bool streaming = false;
    bool released = false;
    int grab_count = 0;
};

class FakeCamera final : public Camera {
public:
    FakeCamera(CameraScript& script, FakeClock& clock) : script_(script), clock_(clock) {}
    ~FakeCamera() override { script_.released = true; }
    Result<void> open_stream() override {
        if (script_.stream_error) return fail(*script_.stream_error);
        script_.streaming = true;
        return {};
    }
    Result<CameraFrame> grab_frame() override {
        const Grab& grab = script_.grabs.at(std::min<std::size_t>(script_.grab_count, script_.grabs.size() - 1));
        ++script_.grab_count;
        clock_.advance(grab.takes);
        if (const auto* error = std::get_if<Error>(&grab.result)) return fail(*error);
        return std::get<CameraFrame>(grab.result);
    }

private:
    CameraScript& script_;
    FakeClock& clock_;
};

class FakeCameraOpener final : public CameraOpener {
public:
    FakeCameraOpener(CameraScript& script, FakeClock& clock) : script_(script), clock_(clock) {}
    Result<std::unique_ptr<Camera>> open_camera(unsigned index, const CameraFormatRequest&) override {
        if (index != 0) return fail(Error::component("wrong camera"));
        if (script_.open_error) return fail(*script_.open_error);
        script_.opened = true;
        return std::make_unique<FakeCamera>(script_, clock_);
    }

private:
    CameraScript& script_;
    FakeClock& clock_;
};

inline constexpr DialogAnswer said_yes{Answer::Yes, 0};
inline constexpr DialogAnswer said_no{Answer::No, 0};

class FakeDialog final : public YesNoDialog {
public:
    FakeDialog(DialogAnswer answer, const CameraScript& camera) : answer_(answer), camera_(camera) {}
    DialogAnswer ask(std::string_view caption, std::string_view text) override {
        ++asked;
        this->caption = caption;
        this->text = text;
        camera_released_when_asked = camera_.released;
        return answer_;
    }
    int asked = 0;
    std::string caption;
    std::string text;
    bool camera_released_when_asked = false;

private:
    DialogAnswer answer_;
    const CameraScript& camera_;
};

}  // namespace tavrin::testing
