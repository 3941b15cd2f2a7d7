#pragma once
// Finds and decodes QR codes in grey frames. Made once and reused for every frame of a scan. The
// reader behind it is chosen when building (TAVRIN_QR_READER): zxing-cpp, or the Go reader in the
// WebRTC engine's archive where zxing-cpp is not built.

#include <memory>
#include <string>
#include <vector>

#include "onboarding/grey_frame.h"

namespace tavrin {

class QrDetector {
public:
    QrDetector();
    ~QrDetector();
    QrDetector(const QrDetector&) = delete;
    QrDetector& operator=(const QrDetector&) = delete;

    // Whether the reader, after the frame itself, also looks at its own smaller copies of it (which
    // reads codes too large, blurred or low in contrast for the frame itself). Not worth it on a
    // picture that is already small.
    enum class Downscaled { AlsoTried, NotTried };

    // The raw payload bytes of every code that decodes, in the detector's order. Codes that are
    // found but cannot be read are left out. Payloads are never converted between character sets.
    std::vector<std::string> decode_all(const GreyFrame& frame, Downscaled downscaled = Downscaled::AlsoTried) const;

private:
    // What the reader keeps from one frame to the next: its configured decoders (zxing-cpp's hints,
    // zbar's scanner). Each reader defines it in its own source.
    struct ReaderState;
    std::unique_ptr<ReaderState> reader_;
};

}  // namespace tavrin
