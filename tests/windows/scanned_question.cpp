// What scan-intercom does once the camera is off, on a payload read from a file: check and store
// it, verify it, ask with the system's question box, then accept or decline. Under wine there is no
// camera, so the Windows dialog test reaches the question through this program.
//   tavrin_scanned_question PAYLOAD_FILE
// Settings and LOCALAPPDATA come from the environment as for the program; status lines, the error
// line and the exit status are the program's.

#include <fstream>
#include <iterator>
#include <string>

#include "core/output_contract.h"
#include "core/status_line.h"
#include "front_end/environment_settings.h"
#include "front_end/standard_streams.h"
#include "onboarding/scan_intercom.h"
#include "platform/system_clock.h"
#include "platform/system_devices.h"

int main(int argc, char** argv) {
    using namespace tavrin;
    if (argc != 2) {
        write_stderr("usage: tavrin_scanned_question PAYLOAD_FILE\n");
        return 2;
    }
    Result<void> result = secure_standard_streams();
    if (result) {
        std::ifstream file(argv[1], std::ios::binary);
        const std::string payload{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        platform::SystemClock clock;
        const auto dialog = platform::system_yes_no_dialog();
        const Settings settings = settings_from_environment();
        result = file ? take_scanned_payload(settings, LocalStore::open(settings), payload, *dialog, clock)
                      : fail(Error::component(std::string("cannot read ") + argv[1]));
    }
    if (result) return 0;
    write_stderr(contract::error_line(result.error().diagnostic()));
    return contract::exit_failed;
}
