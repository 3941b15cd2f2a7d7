#pragma once
// The few Media Foundation functions the camera calls, from DLLs loaded when the camera opens: the
// program imports none of them at load time, so every other role runs on Windows editions without
// Media Foundation (N and KN without the Media Feature Pack, Server without the feature).

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include "core/error.h"

namespace tavrin::platform {

struct MediaFoundationLibrary {
    decltype(&MFStartup) startup;
    decltype(&MFShutdown) shutdown;
    decltype(&MFCreateAttributes) create_attributes;
    decltype(&MFGetStrideForBitmapInfoHeader) stride_for_bitmap_info_header;
    decltype(&MFEnumDeviceSources) enum_device_sources;
    decltype(&MFCreateSourceReaderFromMediaSource) create_source_reader_from_media_source;
};

// mfplat.dll, mf.dll and mfreadwrite.dll from the system folder only, loaded on the first call and
// kept until the process ends; later calls return the same functions. Thread-safe. A missing DLL or
// function: one error that says Media Foundation is not available on this system.
Result<const MediaFoundationLibrary*> load_media_foundation();

}  // namespace tavrin::platform
