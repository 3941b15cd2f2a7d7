// The outbound store: what persist_verified_introduction writes, and what it leaves when it fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/os_errors.h"
#include "../support/slurp.h"
#include "../support/temp_dir.h"
#include "introductions/introduction_client.h"
#include "introductions/qr_svg.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::slurp;

// Only the identifier is filled in, since the file names come from it and the text to store is
// passed as a separate argument.
AlmAuthorizedIntroduction envelope_with_id(std::string id) {
    AlmAuthorizedIntroduction envelope;
    envelope.introduction.introduction_id = std::move(id);
    return envelope;
}

class OutboundStore : public ::testing::Test {
protected:
    // Spelled out here and not asked of the store, so a change in the folder layout makes the path
    // checks fail.
    fs::path outbound() const { return dir_.path() / "Tavrin" / "Introductions" / "Outbound"; }

    testing::TempDir dir_;
    Settings settings_{.local_app_data = dir_.path()};
};

TEST_F(OutboundStore, WritesTheTextUnchangedAndItsPicture) {
    // Line breaks, indentation and a non-ASCII letter are in the text so that parsing it and
    // writing it out again in another form would show.
    const std::string text = "{\n  \"x\": \"é\"\n}\n";
    auto stored = persist_verified_introduction(LocalStore::open(settings_), envelope_with_id("intro-1"), text);
    ASSERT_TRUE(stored) << stored.error().diagnostic();
    EXPECT_EQ(stored->json_path, outbound() / "intro-1.json");
    EXPECT_EQ(stored->qr_path, outbound() / "intro-1.svg");
    EXPECT_EQ(slurp(stored->json_path.string()), text);
    // The expected picture is built with the same two functions from the same text. This proves
    // that the picture belongs to the stored text, not that the drawing itself is right.
    const auto symbol = encode_qr(text);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(slurp(stored->qr_path.string()), qr_svg(*symbol));
}

class UnsafeIdentifier : public OutboundStore, public ::testing::WithParamInterface<std::string> {};

// The identifier is refused before the environment is looked at, so nothing is written anywhere.
TEST_P(UnsafeIdentifier, IsRefusedBeforeTheEnvironmentIsRead) {
    // With no local folder set, looking at the store first would give LOCALAPPDATA_NOT_AVAILABLE.
    // Getting the identifier's error instead is what proves the order of the checks.
    settings_.local_app_data.reset();
    auto stored = persist_verified_introduction(LocalStore::open(settings_), envelope_with_id(GetParam()), "{}");
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().is_code("INTRODUCTION_ID_NOT_FILENAME_SAFE")) << stored.error().diagnostic();
}

// A dot alone is enough to be refused, as in intro.1, and so are a space, a letter outside ASCII,
// a trailing newline and an empty identifier. The hyphen in intro-1 is accepted by the other
// tests.
INSTANTIATE_TEST_SUITE_P(Identifiers, UnsafeIdentifier,
                         ::testing::Values("", "intro.1", "../intro", "a/b", "a\\b", "a b", "ä", "x\n"));

TEST_F(OutboundStore, MissingLocalAppDataIsReported) {
    // Same missing folder as in the test above, but with an acceptable identifier, so now the
    // environment's error comes through.
    settings_.local_app_data.reset();
    auto stored = persist_verified_introduction(LocalStore::open(settings_), envelope_with_id("intro-1"), "{}");
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().is_code("LOCALAPPDATA_NOT_AVAILABLE"));
}

TEST_F(OutboundStore, ExistingPictureFailsAfterTheJsonFileWasWritten) {
    fs::create_directories(outbound());
    // Only the picture's name is taken, so the JSON file can still be created and the failure
    // falls on the second of the two writes.
    std::ofstream(outbound() / "intro-1.svg") << "old";
    auto stored = persist_verified_introduction(LocalStore::open(settings_), envelope_with_id("intro-1"), "{\"a\":1}");
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().diagnostic(), testing::file_exists_text());
    // The JSON file is not removed again when the picture fails, so a caller that gets an error
    // may still find a complete JSON file without its own picture. The older picture keeps its
    // contents.
    EXPECT_EQ(slurp((outbound() / "intro-1.json").string()), "{\"a\":1}");
    EXPECT_EQ(slurp((outbound() / "intro-1.svg").string()), "old");
}

TEST_F(OutboundStore, StoreThatCannotBeMadeWritesNothing) {
    fs::create_directories(dir_.path() / "Tavrin");
    // A plain file sits at the name of the parent folder, so Outbound cannot be created below it
    // and the call fails before either file has a place to go.
    std::ofstream(dir_.path() / "Tavrin" / "Introductions") << "a file where the folder belongs";
    auto stored = persist_verified_introduction(LocalStore::open(settings_), envelope_with_id("intro-1"), "{}");
    ASSERT_FALSE(stored);
    // Checks the kind and not the wording, then that the file in the way was neither replaced nor
    // changed.
    EXPECT_EQ(stored.error().kind(), Error::Kind::Component);
    EXPECT_EQ(slurp((dir_.path() / "Tavrin" / "Introductions").string()), "a file where the folder belongs");
}

}  // namespace
}  // namespace tavrin
