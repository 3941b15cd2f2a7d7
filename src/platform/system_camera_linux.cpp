// Cameras on Linux through V4L2: camera 0 is the first video-capture device among /dev/video*,
// captured with memory-mapped streaming.

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/descriptor_linux.h"
#include "platform/camera_mode_choice.h"
#include "platform/captured_frame_layout.h"
#include "platform/system_camera.h"

namespace tavrin::platform {
namespace {

// A request only: map_buffers maps as many buffers as the driver grants.
constexpr unsigned buffer_count = 4;

Error camera_error(std::string text) { return Error::component(std::move(text)); }

// The system's text for an error number. std::strerror may hand back a buffer it shares between
// threads, and the camera runs beside the engine's; the category's message does not.
std::string os_error_text(int number) { return std::generic_category().message(number); }

// Reads errno, so call it straight after the failed request, before another system call can change
// the number.
Error ioctl_error(const char* request) {
    return camera_error(std::string(request) + " failed: " + os_error_text(errno));
}

// A signal can interrupt a waiting request such as VIDIOC_DQBUF. It is then repeated, so callers
// do not see EINTR as a failure.
int xioctl(int fd, unsigned long request, void* argument) {
    int result;
    do result = ::ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// Owns one mapped driver buffer. A move leaves MAP_FAILED in the source, so when the vector in
// V4l2Camera grows and relocates its elements, a mapping is still unmapped just once.
class MappedBuffer {
public:
    MappedBuffer(void* start, std::size_t length) : start_(start), length_(length) {}
    MappedBuffer(MappedBuffer&& other) noexcept
        : start_(std::exchange(other.start_, MAP_FAILED)), length_(other.length_) {}
    MappedBuffer& operator=(MappedBuffer&&) = delete;
    ~MappedBuffer() {
        if (start_ != MAP_FAILED) ::munmap(start_, length_);
    }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(start_); }
    std::size_t length() const { return length_; }

private:
    void* start_;
    std::size_t length_;
};

// Decides which driver formats are usable: enumerate_modes skips the rest, and open_camera fails
// if the driver settles on one of them. Keep the cases in step with fourcc_of, which maps the
// chosen mode back.
std::optional<PixelFormat> pixel_format_of(std::uint32_t fourcc) {
    switch (fourcc) {
        case V4L2_PIX_FMT_MJPEG: return PixelFormat::Mjpeg;
        case V4L2_PIX_FMT_YUYV: return PixelFormat::Yuyv;
        case V4L2_PIX_FMT_NV12: return PixelFormat::Nv12;
        case V4L2_PIX_FMT_GREY: return PixelFormat::Gray;
        case V4L2_PIX_FMT_RGB24: return PixelFormat::RawRgb;
        case V4L2_PIX_FMT_BGR24: return PixelFormat::RawBgr;
        default: return std::nullopt;
    }
}

std::uint32_t fourcc_of(PixelFormat format) {
    switch (format) {
        case PixelFormat::Mjpeg: return V4L2_PIX_FMT_MJPEG;
        case PixelFormat::Yuyv: return V4L2_PIX_FMT_YUYV;
        case PixelFormat::Nv12: return V4L2_PIX_FMT_NV12;
        case PixelFormat::Gray: return V4L2_PIX_FMT_GREY;
        case PixelFormat::RawRgb: return V4L2_PIX_FMT_RGB24;
        case PixelFormat::RawBgr: return V4L2_PIX_FMT_BGR24;
    }
    return 0;
}

// /dev/video0, /dev/video1, ... in numeric order.
std::vector<std::filesystem::path> video_device_paths() {
    std::vector<std::pair<unsigned long, std::filesystem::path>> found;
    // With an error code passed in, a /dev that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        // Requiring more than five characters leaves at least one after "video"; otherwise the
        // digit test would accept an empty string and std::stoul would throw on it.
        if (name.size() <= 5 || name.compare(0, 5, "video") != 0) continue;
        const std::string number = name.substr(5);
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        found.emplace_back(std::stoul(number), entry.path());
    }
    // Pairs compare by number first, so video2 comes before video10; sorting by name would reverse
    // them.
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> paths;
    paths.reserve(found.size());
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return paths;
}

bool is_video_capture(int fd) {
    v4l2_capability caps{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &caps) < 0) return false;
    // The capabilities field covers the whole physical device, while device_caps covers just the
    // opened node. Using the latter where the driver provides it rules out, for example, a
    // metadata node that belongs to a camera.
    const std::uint32_t device_caps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return (device_caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

// A node that cannot be opened is passed over like one that does not capture, so a permission
// problem also ends as "no video capture device found" if no other node fits.
PosixDescriptor open_first_capture_device() {
    for (const auto& path : video_device_paths()) {
        PosixDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (fd.valid() && is_video_capture(fd.get())) return fd;
    }
    return PosixDescriptor(-1);
}

void add_modes_for_size(int fd, PixelFormat format, std::uint32_t fourcc, std::uint32_t width, std::uint32_t height,
                        std::vector<CameraMode>& modes) {
    v4l2_frmivalenum interval{};
    interval.pixel_format = fourcc;
    interval.width = width;
    interval.height = height;
    // The driver marks the end of the list by failing the request at the first index past it, so a
    // failure here ends the loop and is not reported.
    for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            modes.push_back({format, width, height, interval.discrete.numerator, interval.discrete.denominator});
        } else {  // stepwise or continuous: the shortest interval is the fastest rate
            modes.push_back(
                {format, width, height, interval.stepwise.min.numerator, interval.stepwise.min.denominator});
            // Return, not break: the index is still 0 here, and the check after the loop would add
            // a second mode with an unknown rate.
            return;
        }
    }
    if (interval.index == 0) modes.push_back({format, width, height, 0, 0});  // the rate is not told
}

// Walks formats, then sizes, then frame intervals, giving one mode per combination: a format with
// three discrete sizes of two intervals each adds six modes.
std::vector<CameraMode> enumerate_modes(int fd) {
    std::vector<CameraMode> modes;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        const auto format = pixel_format_of(description.pixelformat);
        if (!format) continue;
        v4l2_frmsizeenum size{};
        size.pixel_format = description.pixelformat;
        for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                add_modes_for_size(fd, *format, description.pixelformat, size.discrete.width, size.discrete.height,
                                   modes);
            } else {  // stepwise or continuous: the largest picture
                add_modes_for_size(fd, *format, description.pixelformat, size.stepwise.max_width,
                                   size.stepwise.max_height, modes);
                break;
            }
        }
        if (size.index == 0) {  // sizes are not told: the current picture size, rate unknown
            v4l2_format current{};
            current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (xioctl(fd, VIDIOC_G_FMT, &current) == 0)
                modes.push_back({*format, current.fmt.pix.width, current.fmt.pix.height, 0, 0});
        }
    }
    return modes;
}

// A configured device that streams through mapped buffers. Call map_buffers first, then
// open_stream, then grab_frame as often as needed. A queued buffer belongs to the driver; between
// VIDIOC_DQBUF and the next VIDIOC_QBUF it belongs to this class.
class V4l2Camera final : public Camera {
public:
    // Takes the picture format the driver granted, not the one asked for, since frames are read by
    // its size and stride.
    V4l2Camera(PosixDescriptor fd, PixelFormat format, v4l2_pix_format pix)
        : fd_(std::move(fd)), format_(format), pix_(pix) {}

    ~V4l2Camera() override {
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
        }
        // Unmap before asking for zero buffers: that request frees the driver's buffers, and a
        // driver may refuse it while they are still mapped.
        buffers_.clear();
        v4l2_requestbuffers none{};
        none.count = 0;
        none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        none.memory = V4L2_MEMORY_MMAP;
        xioctl(fd_.get(), VIDIOC_REQBUFS, &none);
    }

    Result<void> map_buffers() {
        v4l2_requestbuffers request{};
        request.count = buffer_count;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_.get(), VIDIOC_REQBUFS, &request) < 0) return fail(ioctl_error("VIDIOC_REQBUFS"));
        if (request.count == 0) return fail(camera_error("VIDIOC_REQBUFS failed: no buffers granted"));
        // The driver has overwritten the count with what it granted, which may be more or fewer
        // than buffer_count. If a later step fails, the mappings made so far are already in
        // buffers_ and the destructor releases them.
        for (unsigned i = 0; i < request.count; ++i) {
            v4l2_buffer buffer = empty_buffer(i);
            if (xioctl(fd_.get(), VIDIOC_QUERYBUF, &buffer) < 0) return fail(ioctl_error("VIDIOC_QUERYBUF"));
            // The offset is the driver's token for this buffer, obtained from VIDIOC_QUERYBUF, and
            // has no meaning as a position in a file.
            void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(),
                                 buffer.m.offset);
            if (start == MAP_FAILED) return fail(camera_error(std::string("mmap failed: ") + os_error_text(errno)));
            buffers_.emplace_back(start, buffer.length);
        }
        return {};
    }

    Result<void> open_stream() override {
        // All buffers are queued before streaming starts, so the driver has somewhere to put the
        // first frames.
        for (unsigned i = 0; i < buffers_.size(); ++i) {
            v4l2_buffer buffer = empty_buffer(i);
            if (xioctl(fd_.get(), VIDIOC_QBUF, &buffer) < 0) return fail(ioctl_error("VIDIOC_QBUF"));
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_.get(), VIDIOC_STREAMON, &type) < 0) return fail(ioctl_error("VIDIOC_STREAMON"));
        streaming_ = true;
        return {};
    }

    // Waits for the next filled buffer, since the device is opened without O_NONBLOCK, and returns
    // a copy of its picture. Damaged frames are dropped and the wait starts again, so a call can
    // span several frames.
    Result<CameraFrame> grab_frame() override {
        while (true) {
            // The index 0 is a placeholder; the driver writes in the index of the buffer it hands
            // over.
            v4l2_buffer buffer = empty_buffer(0);
            if (xioctl(fd_.get(), VIDIOC_DQBUF, &buffer) < 0) return fail(ioctl_error("VIDIOC_DQBUF"));
            // The index check guards the lookup below: with four mappings, index 4 counts as
            // damaged instead of reaching past the vector.
            const bool damaged = (buffer.flags & V4L2_BUF_FLAG_ERROR) != 0 || buffer.index >= buffers_.size();
            CameraFrame frame;
            if (!damaged) frame = copy_frame(buffers_[buffer.index], buffer.bytesused);
            // The copy must be finished by now, as the driver may overwrite the buffer once it is
            // queued. Damaged buffers go back too, or the driver would run out of buffers to fill.
            if (xioctl(fd_.get(), VIDIOC_QBUF, &buffer) < 0) return fail(ioctl_error("VIDIOC_QBUF"));
            if (!damaged) return frame;  // a frame the driver marked damaged is not delivered
        }
    }

private:
    // Type and memory must match those given to VIDIOC_REQBUFS; the remaining fields start at
    // zero.
    static v4l2_buffer empty_buffer(unsigned index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        return buffer;
    }

    CameraFrame copy_frame(const MappedBuffer& mapped, std::size_t bytes_used) const {
        // The byte count comes from the driver, so it is capped at the mapping: 700000 reported
        // for a mapping of 614400 bytes reads 614400.
        const std::span<const std::uint8_t> image(mapped.data(), std::min(bytes_used, mapped.length()));
        // Rows may carry padding, so the driver's bytesperline is passed on instead of a stride
        // worked out from the width.
        return CameraFrame{pix_.width, pix_.height, format_,
                           packed_frame_bytes(image, format_, pix_.width, pix_.height, pix_.bytesperline)};
    }

    PosixDescriptor fd_;
    PixelFormat format_;
    v4l2_pix_format pix_;
    // Position i holds the mapping of driver buffer i, because map_buffers appends in index order;
    // grab_frame relies on this.
    std::vector<MappedBuffer> buffers_;
    // Set once VIDIOC_STREAMON succeeds, so the destructor stops only a stream that was started.
    bool streaming_ = false;
};

class V4l2CameraOpener final : public CameraOpener {
public:
    // Finds the device, picks the fastest acceptable mode, sets format and then rate, and maps the
    // buffers. Format and rate come before the mapping because drivers commonly refuse a new
    // format once buffers are allocated. Streaming itself waits for open_stream.
    Result<std::unique_ptr<Camera>> open_camera(unsigned index, const CameraFormatRequest& request) override {
        if (index != 0) return fail(camera_error("only camera 0 is supported"));
        PosixDescriptor fd = open_first_capture_device();
        if (!fd.valid()) return fail(camera_error("no video capture device found"));

        const std::vector<CameraMode> modes = enumerate_modes(fd.get());
        const auto mode = fastest_camera_mode(modes, request.accepted);
        if (!mode) return fail(camera_error("the camera offers none of the accepted pixel formats"));

        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = mode->width;
        format.fmt.pix.height = mode->height;
        format.fmt.pix.pixelformat = fourcc_of(mode->format);
        format.fmt.pix.field = V4L2_FIELD_ANY;
        // The driver may adjust the proposal and writes back what it will deliver, so from here on
        // the size, stride and pixel format are taken from this structure, not from mode.
        if (xioctl(fd.get(), VIDIOC_S_FMT, &format) < 0) return fail(ioctl_error("VIDIOC_S_FMT"));
        const auto granted = pixel_format_of(format.fmt.pix.pixelformat);
        if (!granted) return fail(camera_error("VIDIOC_S_FMT failed: the camera switched to another pixel format"));

        // 0/0 marks a rate the driver did not tell, so there is nothing to request.
        if (mode->interval_numerator != 0 && mode->interval_denominator != 0) {
            v4l2_streamparm rate{};
            rate.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            rate.parm.capture.timeperframe.numerator = mode->interval_numerator;
            rate.parm.capture.timeperframe.denominator = mode->interval_denominator;
            xioctl(fd.get(), VIDIOC_S_PARM, &rate);  // a request only; drivers may keep their own rate
        }

        auto camera = std::make_unique<V4l2Camera>(std::move(fd), *granted, format.fmt.pix);
        // On failure the camera is destroyed on return, which unmaps whatever was mapped.
        TRY_VOID(camera->map_buffers());
        return std::unique_ptr<Camera>(std::move(camera));
    }
};

}  // namespace

std::unique_ptr<CameraOpener> system_camera_opener() { return std::make_unique<V4l2CameraOpener>(); }

}  // namespace tavrin::platform
