// Cameras on Windows through Media Foundation: camera 0 is the first video-capture device that
// MFEnumDeviceSources lists, read with a synchronous source reader in one of its native formats.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/com_owner.h"
#include "platform/hresult_error.h"
#include "platform/media_foundation_library_windows.h"
#include "platform/media_foundation_session_windows.h"
#include "platform/media_type_choice.h"
#include "platform/media_type_layout.h"
#include "platform/system_camera.h"

namespace tavrin::platform {
namespace {

constexpr DWORD video_stream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

Error camera_error(std::string text) { return Error::component(std::move(text)); }

// The camera refusing to start or to deliver: E_ACCESSDENIED is what Windows' privacy settings
// give; anything else (another program holding the camera, say) is the call's HRESULT.
Error capture_error(HRESULT hr, std::string_view call = "IMFSourceReader::ReadSample") {
    if (hr == E_ACCESSDENIED)
        return camera_error(std::string(call) +
                            " failed: HRESULT 0x80070005: access to the camera is denied; "
                            "Windows' privacy settings block it (Settings, Privacy, Camera: let desktop apps "
                            "access your camera)");
    return hresult_error(call, hr);
}

// The activation objects MFEnumDeviceSources hands out: each released, then the array freed.
class DeviceList {
public:
    DeviceList() = default;
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    ~DeviceList() {
        for (UINT32 i = 0; i < count_; ++i)
            if (items_[i] != nullptr) items_[i]->Release();
        CoTaskMemFree(items_);
    }
    IMFActivate*** items() { return &items_; }
    UINT32* count() { return &count_; }
    IMFActivate* first() const { return count_ > 0 ? items_[0] : nullptr; }

private:
    IMFActivate** items_ = nullptr;
    UINT32 count_ = 0;
};

// A media source made by activation runs until it is shut down; releasing it is not enough.
class ActiveSource {
public:
    ActiveSource() = default;
    ActiveSource(const ActiveSource&) = delete;
    ActiveSource& operator=(const ActiveSource&) = delete;
    ~ActiveSource() {
        if (source_) source_->Shutdown();
    }
    ComOwner<IMFMediaSource>& owner() { return source_; }
    IMFMediaSource* get() const { return source_.get(); }

private:
    ComOwner<IMFMediaSource> source_;
};

// Holds a buffer locked for reading; unlocked when dropped.
class LockedBuffer {
public:
    explicit LockedBuffer(IMFMediaBuffer* buffer) : buffer_(buffer) {}
    LockedBuffer(const LockedBuffer&) = delete;
    LockedBuffer& operator=(const LockedBuffer&) = delete;
    ~LockedBuffer() {
        if (locked_) buffer_->Unlock();
    }
    Result<std::span<const std::uint8_t>> lock() {
        BYTE* data = nullptr;
        DWORD current = 0;
        const HRESULT hr = buffer_->Lock(&data, nullptr, &current);
        if (FAILED(hr)) return fail(hresult_error("IMFMediaBuffer::Lock", hr));
        locked_ = true;
        return std::span<const std::uint8_t>(data, current);
    }

private:
    IMFMediaBuffer* buffer_;
    bool locked_ = false;
};

// The subtype's first 32 bits when it is one of the video subtypes built on a FOURCC or a Direct3D
// format number (the others share no layout with them); 0 otherwise.
std::uint32_t subtype_code(const GUID& subtype) {
    GUID base = MFVideoFormat_Base;
    base.Data1 = subtype.Data1;
    return IsEqualGUID(base, subtype) ? subtype.Data1 : 0;
}

VideoMediaType video_media_type(const MediaFoundationLibrary& mf, IMFMediaType* type) {
    VideoMediaType facts;
    GUID major{}, subtype{};
    if (FAILED(type->GetGUID(MF_MT_MAJOR_TYPE, &major)) || !IsEqualGUID(major, MFMediaType_Video)) return facts;
    if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype))) return facts;
    facts.subtype = subtype_code(subtype);
    UINT32 width = 0, height = 0, numerator = 0, denominator = 0;
    if (SUCCEEDED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height))) {
        facts.width = width;
        facts.height = height;
    }
    if (SUCCEEDED(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator))) {
        facts.rate_numerator = numerator;
        facts.rate_denominator = denominator;
    }
    UINT32 stride = 0;
    LONG computed = 0;
    if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        facts.default_stride = static_cast<std::int32_t>(stride);
    else if (facts.subtype != 0 && SUCCEEDED(mf.stride_for_bitmap_info_header(facts.subtype, width, &computed)))
        facts.default_stride = static_cast<std::int32_t>(computed);
    return facts;
}

Result<MediaFrameLayout> current_layout(const MediaFoundationLibrary& mf, IMFSourceReader* reader) {
    ComOwner<IMFMediaType> current;
    const HRESULT hr = reader->GetCurrentMediaType(video_stream, current.put());
    if (FAILED(hr)) return fail(hresult_error("IMFSourceReader::GetCurrentMediaType", hr));
    const auto layout = media_frame_layout(video_media_type(mf, current.get()));
    if (!layout) return fail(camera_error("the camera switched to a format the scanner cannot read"));
    return *layout;
}

class MediaFoundationCamera final : public Camera {
public:
    MediaFoundationCamera(std::unique_ptr<MediaFoundationSession> session, std::unique_ptr<ActiveSource> source,
                          ComOwner<IMFSourceReader> reader, MediaFrameLayout layout)
        : session_(std::move(session)), source_(std::move(source)), reader_(std::move(reader)), layout_(layout) {}

    // Capture starts at a source reader's first read, not at the stream's selection: the first frame
    // is read here, so that a camera the privacy settings block, or one another program holds,
    // fails at this step. That frame is the first one grab_frame returns.
    Result<void> open_stream() override {
        HRESULT hr = reader_->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
        if (SUCCEEDED(hr)) hr = reader_->SetStreamSelection(video_stream, TRUE);
        if (FAILED(hr)) return fail(hresult_error("IMFSourceReader::SetStreamSelection", hr));
        first_frame_ = TRY(read_frame());
        return {};
    }

    Result<CameraFrame> grab_frame() override {
        if (first_frame_) {
            CameraFrame frame = std::move(*first_frame_);
            first_frame_.reset();
            return frame;
        }
        return read_frame();
    }

private:
    Result<CameraFrame> read_frame() {
        while (true) {
            DWORD stream = 0, flags = 0;
            LONGLONG timestamp = 0;
            ComOwner<IMFSample> sample;
            const HRESULT hr = reader_->ReadSample(video_stream, 0, &stream, &flags, &timestamp, sample.put());
            if (FAILED(hr)) return fail(capture_error(hr));
            if (flags & MF_SOURCE_READERF_ERROR) return fail(camera_error("the camera stream failed"));
            if (flags & MF_SOURCE_READERF_ENDOFSTREAM) return fail(camera_error("the camera stream ended"));
            if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED)
                layout_ = TRY(current_layout(session_->library(), reader_.get()));
            if (!sample) continue;  // a gap in the stream, no picture
            return frame_of(sample.get());
        }
    }

    Result<CameraFrame> frame_of(IMFSample* sample) const {
        // One buffer in the type's contiguous layout, which the default stride describes.
        ComOwner<IMFMediaBuffer> buffer;
        const HRESULT hr = sample->ConvertToContiguousBuffer(buffer.put());
        if (FAILED(hr)) return fail(hresult_error("IMFSample::ConvertToContiguousBuffer", hr));
        LockedBuffer locked(buffer.get());
        const std::span<const std::uint8_t> bytes = TRY(locked.lock());
        return CameraFrame{layout_.width, layout_.height, layout_.format, media_frame_bytes(bytes, layout_)};
    }

    // Released from the bottom up: the reader, the source, then Media Foundation and COM.
    std::unique_ptr<MediaFoundationSession> session_;
    std::unique_ptr<ActiveSource> source_;
    ComOwner<IMFSourceReader> reader_;
    MediaFrameLayout layout_;
    std::optional<CameraFrame> first_frame_;
};

Result<void> activate_first_camera(const MediaFoundationLibrary& mf, ActiveSource& source) {
    ComOwner<IMFAttributes> query;
    HRESULT hr = mf.create_attributes(query.put(), 1);
    if (SUCCEEDED(hr))
        hr = query->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
    if (FAILED(hr)) return fail(hresult_error("MFCreateAttributes", hr));
    DeviceList devices;
    hr = mf.enum_device_sources(query.get(), devices.items(), devices.count());
    if (FAILED(hr)) return fail(hresult_error("MFEnumDeviceSources", hr));
    if (devices.first() == nullptr) return fail(camera_error("no video capture device found"));
    hr = devices.first()->ActivateObject(IID_IMFMediaSource, source.owner().put_void());
    if (FAILED(hr)) return fail(capture_error(hr, "IMFActivate::ActivateObject"));
    return {};
}

Result<ComOwner<IMFSourceReader>> source_reader(const MediaFoundationLibrary& mf, IMFMediaSource* source) {
    ComOwner<IMFAttributes> settings;
    HRESULT hr = mf.create_attributes(settings.put(), 1);
    // The camera's own formats only: no decoder or converter put in between.
    if (SUCCEEDED(hr)) hr = settings->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, TRUE);
    if (FAILED(hr)) return fail(hresult_error("MFCreateAttributes", hr));
    ComOwner<IMFSourceReader> reader;
    hr = mf.create_source_reader_from_media_source(source, settings.get(), reader.put());
    if (FAILED(hr)) return fail(hresult_error("MFCreateSourceReaderFromMediaSource", hr));
    return reader;
}

// The native types in the reader's order, read until it says there are no more.
Result<std::vector<ComOwner<IMFMediaType>>> native_types(IMFSourceReader* reader) {
    std::vector<ComOwner<IMFMediaType>> types;
    for (DWORD i = 0;; ++i) {
        ComOwner<IMFMediaType> type;
        const HRESULT hr = reader->GetNativeMediaType(video_stream, i, type.put());
        if (hr == MF_E_NO_MORE_TYPES) return types;
        if (FAILED(hr)) return fail(hresult_error("IMFSourceReader::GetNativeMediaType", hr));
        types.push_back(std::move(type));
    }
}

class MediaFoundationCameraOpener final : public CameraOpener {
public:
    Result<std::unique_ptr<Camera>> open_camera(unsigned index, const CameraFormatRequest& request) override {
        if (index != 0) return fail(camera_error("only camera 0 is supported"));
        // Declared first, so that every object below is released before Media Foundation stops.
        auto session = TRY(MediaFoundationSession::start());
        const MediaFoundationLibrary& mf = session->library();
        auto source = std::make_unique<ActiveSource>();
        TRY_VOID(activate_first_camera(mf, *source));
        ComOwner<IMFSourceReader> reader = TRY(source_reader(mf, source->get()));

        const auto types = TRY(native_types(reader.get()));
        std::vector<VideoMediaType> facts;
        for (const auto& type : types) facts.push_back(video_media_type(mf, type.get()));
        const auto chosen = fastest_media_type(facts, request.accepted);
        if (!chosen) return fail(camera_error("the camera offers none of the accepted pixel formats"));
        const HRESULT hr = reader->SetCurrentMediaType(video_stream, nullptr, types[*chosen].get());
        if (FAILED(hr)) return fail(hresult_error("IMFSourceReader::SetCurrentMediaType", hr));
        const MediaFrameLayout layout = TRY(current_layout(mf, reader.get()));

        return std::unique_ptr<Camera>(
            std::make_unique<MediaFoundationCamera>(std::move(session), std::move(source), std::move(reader), layout));
    }
};

}  // namespace

std::unique_ptr<CameraOpener> system_camera_opener() { return std::make_unique<MediaFoundationCameraOpener>(); }

}  // namespace tavrin::platform
