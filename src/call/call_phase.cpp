// Placeholder until the media phase is built: the call ends once connected.
#include "call/call_phase.h"

namespace tavrin {

asio::awaitable<Result<void>> run_call_phase(webrtc::PeerConnection&, std::shared_ptr<webrtc::LocalTrack>,
                                             RemoteTrackChannel&, asio::any_io_executor) {
    co_return Result<void>{};
}

}  // namespace tavrin
