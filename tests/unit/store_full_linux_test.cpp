// Every write into the local store on a file system that is full or read-only: the step ends with
// the file system's error and leaves no file, whole or partial, and no temporary file behind; once
// there is room (or the folder is writable again) the same step succeeds. Each case runs in a
// private mount namespace (root only; skipped otherwise).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "../support/fake_clock.h"
#include "../support/introduction_fixtures.h"
#include "../support/local_seat.h"
#include "../support/private_mounts_linux.h"
#include "../support/recording_status_sink.h"
#include "../support/scan_flow_fakes.h"
#include "../support/temp_dir.h"
#include "introductions/inbound_introduction.h"
#include "introductions/introduction_client.h"
#include "onboarding/scan_intercom.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::IntroductionFixtures;

constexpr std::size_t kTmpfsBytes = 64 * 1024;

enum class Room {
    None,      // full
    OnePage,   // 4 KiB free: an introduction's JSON file fits, its QR picture does not
    ReadOnly,  // mounted read-only
};

// The store under test: LOCALAPPDATA, this seat, and what it writes with.
struct Store {
    const fs::path& local_app_data;
    Settings settings;
    testing::FakeClock clock;
};

using Step = std::function<Result<void>(Store&)>;

// The outbound store's two files for the introduction of the "valid" fixture, as received.
Result<void> persist_introduction(Store& store) {
    const std::string text = IntroductionFixtures::get().text("valid");
    const AlmAuthorizedIntroduction authorized = TRY(read_alm_introduction(text));
    TRY_VOID(persist_verified_introduction(LocalStore::open(store.settings), authorized, text));
    return {};
}

// A scanned code: its file in the inbound folder, then declined.
Result<void> take_scanned_code(Store& store) {
    testing::CameraScript camera;
    testing::FakeDialog dialog(testing::said_no, camera);
    testing::RecordingStatusSink printed;
    return take_scanned_payload(store.settings, LocalStore::open(store.settings),
                                IntroductionFixtures::get().text("valid"), dialog, store.clock);
}

// The relationship file for the "valid" fixture.
Result<void> accept_fixture(Store& store) {
    TRY(accept_introduction(store.settings, LocalStore::open(store.settings),
                            IntroductionFixtures::get().file("valid"), store.clock));
    return {};
}

struct StoreWriteCase {
    std::string name;
    std::string folder;  // under Tavrin/, where the small file system is
    Room room;
    Step step;
    // What was found: the step's result, the folder's names; the same after room was made and the
    // step run again.
    std::string found;
};

void PrintTo(const StoreWriteCase& c, std::ostream* os) { *os << c.name; }

// The folder's names but the filler, comma-separated; a scanned file's random part as "*".
std::string names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "filler")
            names.insert(std::regex_replace(entry.path().filename().string(), std::regex("^scan-[0-9a-f-]{36}"), "scan-*"));
    std::string listed;
    for (const auto& name : names) listed += (listed.empty() ? "" : ",") + name;
    return "[" + listed + "]";
}

std::string outcome(const Result<void>& result) { return result ? "OK" : result.error().diagnostic(); }

class StoreWrite : public ::testing::TestWithParam<StoreWriteCase> {};

TEST_P(StoreWrite, FailsWholeAndSucceedsOnceThereIsRoom) {
    const auto& c = GetParam();
    IntroductionFixtures::get();  // made before the child starts, by a Python process of its own
    testing::TempDir home;
    testing::provision_seat(home.path(), "seat-a");
    const fs::path folder = home.path() / "Tavrin" / c.folder;
    fs::create_directories(folder);
    Store store{home.path(), {.introduction_public_key_b64 = IntroductionFixtures::get().key("authority"),
                              .local_app_data = home.path()}, {}};

    auto found = testing::in_private_mounts([&] {
        testing::mount_tmpfs(folder, kTmpfsBytes);
        if (c.room == Room::ReadOnly)
            testing::remount(folder, true);
        else
            testing::fill(folder, kTmpfsBytes, c.room == Room::OnePage ? 4096 : 0);
        // One statement each: the operands of + are evaluated in no fixed order.
        std::string seen = outcome(c.step(store));
        seen += " " + names_in(folder);
        if (c.room == Room::ReadOnly)
            testing::remount(folder, false);
        else
            fs::remove(folder / "filler");
        seen += " | then " + outcome(c.step(store));
        return seen + " " + names_in(folder);
    });
    if (!found) GTEST_SKIP() << "needs root for a private mount namespace";
    EXPECT_EQ(*found, c.found);
}

const std::string full = "No space left on device (os error 28)";
const std::string read_only = "Read-only file system (os error 30)";
const std::string exists = "File exists (os error 17)";
const std::string intro = "intro-b-0001";
// The relationship id of seat-a accepting seat-b's intro-b-0001.
const std::string contact = "contact-009a703ab91338d972b2e5257061df3c";

INSTANTIATE_TEST_SUITE_P(
    LocalStore, StoreWrite,
    ::testing::Values(
        StoreWriteCase{"OutboundJsonOnAFullDisk", "Introductions/Outbound", Room::None, persist_introduction,
                       full + " [] | then OK [" + intro + ".json," + intro + ".svg]"},
        // The JSON file stays, as when the text is too long for a picture; the same introduction
        // cannot be stored again, a later one can.
        StoreWriteCase{"OutboundPictureOnAFullDisk", "Introductions/Outbound", Room::OnePage, persist_introduction,
                       full + " [" + intro + ".json] | then " + exists + " [" + intro + ".json]"},
        StoreWriteCase{"ScannedFileOnAFullDisk", "Introductions/Inbound", Room::None, take_scanned_code,
                       full + " [] | then OK [scan-*.json]"},
        StoreWriteCase{"ContactOnAFullDisk", "Contacts", Room::None, accept_fixture,
                       full + " [] | then OK [" + contact + ".json]"},
        StoreWriteCase{"OutboundReadOnly", "Introductions/Outbound", Room::ReadOnly, persist_introduction,
                       read_only + " [] | then OK [" + intro + ".json," + intro + ".svg]"},
        StoreWriteCase{"ScannedFileReadOnly", "Introductions/Inbound", Room::ReadOnly, take_scanned_code,
                       read_only + " [] | then OK [scan-*.json]"},
        StoreWriteCase{"ContactReadOnly", "Contacts", Room::ReadOnly, accept_fixture,
                       read_only + " [] | then OK [" + contact + ".json]"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrin
