#include "platform/media_foundation_session_windows.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include "platform/hresult_error.h"
#include "platform/media_foundation_library_windows.h"

namespace tavrin::platform {

Result<std::unique_ptr<MediaFoundationSession>> MediaFoundationSession::start() {
    const MediaFoundationLibrary* library = TRY(load_media_foundation());
    std::unique_ptr<MediaFoundationSession> session(new MediaFoundationSession(library));
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A thread already in a single-threaded apartment keeps it, and Media Foundation works there
    // too; only a successful call here is undone later (S_FALSE included).
    if (SUCCEEDED(com))
        session->com_initialised_ = true;
    else if (com != RPC_E_CHANGED_MODE)
        return fail(hresult_error("CoInitializeEx", com));
    const HRESULT started = library->startup(MF_VERSION, MFSTARTUP_LITE);
    if (FAILED(started)) return fail(hresult_error("MFStartup", started));
    session->media_foundation_started_ = true;
    return session;
}

MediaFoundationSession::~MediaFoundationSession() {
    if (media_foundation_started_) library_->shutdown();
    if (com_initialised_) CoUninitialize();
}

}  // namespace tavrin::platform
