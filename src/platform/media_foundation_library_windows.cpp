/*
 * Loads three system DLLs, resolves the functions the camera needs into one table and hands out a
 * pointer to it. The work stops at the first DLL or function that cannot be found, and the error
 * names it with the system's message. A function-local static holds the outcome, so success or
 * failure is settled once for the whole process.
 */
#include "platform/media_foundation_library_windows.h"

#include <string>
#include <system_error>

namespace tavrin::platform {
namespace {

Error not_available(const char* what, DWORD error) {
    return Error::component("Media Foundation is not available on this system (" + std::string(what) + ": " +
                            Error::os(std::error_code(static_cast<int>(error), std::system_category())).text() + ")");
}

Result<HMODULE> system_dll(const wchar_t* name, const char* shown) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return fail(not_available(shown, GetLastError()));
    return module;
}

// F is deduced from the table's field, so nothing checks that the name passed in belongs to that
// field: a mismatched pair would compile and be called with the wrong signature.
template <class F>
Result<void> bind(F& slot, HMODULE module, const char* name) {
    FARPROC found = GetProcAddress(module, name);
    if (found == nullptr) return fail(not_available(name, GetLastError()));
    slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(found));
    return {};
}

Result<MediaFoundationLibrary> load() {
    const HMODULE mfplat = TRY(system_dll(L"mfplat.dll", "mfplat.dll"));
    const HMODULE mf = TRY(system_dll(L"mf.dll", "mf.dll"));
    const HMODULE mfreadwrite = TRY(system_dll(L"mfreadwrite.dll", "mfreadwrite.dll"));
    MediaFoundationLibrary library{};
    TRY_VOID(bind(library.startup, mfplat, "MFStartup"));
    TRY_VOID(bind(library.shutdown, mfplat, "MFShutdown"));
    TRY_VOID(bind(library.create_attributes, mfplat, "MFCreateAttributes"));
    TRY_VOID(bind(library.stride_for_bitmap_info_header, mfplat, "MFGetStrideForBitmapInfoHeader"));
    TRY_VOID(bind(library.enum_device_sources, mf, "MFEnumDeviceSources"));
    TRY_VOID(bind(library.create_source_reader_from_media_source, mfreadwrite, "MFCreateSourceReaderFromMediaSource"));
    return library;
}

}  // namespace

Result<const MediaFoundationLibrary*> load_media_foundation() {
    // Loaded modules stay loaded: a failed attempt keeps its error, and every later call gets it.
    static const Result<MediaFoundationLibrary> library = load();
    if (!library) return fail(library.error());
    // Points into the static, so callers do not own it.
    return &*library;
}

}  // namespace tavrin::platform
