// A scanned QR payload through the rest of the scan flow: check, store, verify, ask, accept or
// decline. The last byte answers the question. Files it makes are removed after each input.
#include "fuzz_support.h"
#include "onboarding/dialog.h"
#include "onboarding/scan_intercom.h"
#include "platform/system_clock.h"

namespace {

class CannedDialog final : public tavrin::YesNoDialog {
public:
    explicit CannedDialog(tavrin::DialogAnswer answer) : answer_(answer) {}
    tavrin::DialogAnswer ask(std::string_view, std::string_view) override { return answer_; }

private:
    tavrin::DialogAnswer answer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tavrin::fuzz::ScratchStore& scratch = tavrin::fuzz::scratch_store("seat-a");
    if (size == 0) return 0;
    using tavrin::Answer;
    const tavrin::DialogAnswer answers[] = {{Answer::Yes, 0}, {Answer::No, 0}, {Answer::Other, 0}};
    CannedDialog dialog(answers[data[size - 1] % 3]);
    tavrin::platform::SystemClock clock;
    (void)tavrin::take_scanned_payload(scratch.settings, tavrin::LocalStore::open(scratch.settings),
                                       std::string(tavrin::fuzz::text_of(data, size - 1)), dialog, clock);
    std::filesystem::remove_all(scratch.store / "Introductions");
    std::filesystem::remove_all(scratch.store / "Contacts");
    return 0;
}
