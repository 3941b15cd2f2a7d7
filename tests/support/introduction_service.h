#pragma once
// The local introduction authority over real HTTPS on the loopback interface, one per test suite,
// and a seat provisioned for each test, for tests that run the "introduction" and "add-intercom"
// roles as programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "local_authority.h"
#include "local_seat.h"
#include "run_program.h"
#include "temp_dir.h"

namespace tavrin::testing {

// What a run printed after the banner.
inline std::string after_banner(const std::string& out) {
    const std::string banner_end = "STUN_SERVER=stun.test.invalid:19302\n\n";
    auto at = out.find(banner_end);
    return at == std::string::npos ? out : out.substr(at + banner_end.size());
}

// The names of the files in `dir`, sorted; none when it does not exist.
inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An authority for each test suite, and for each test the seat "seat-a" in a fresh LOCALAPPDATA.
class IntroductionService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        state_dir_ = std::make_unique<TempDir>();
        authority_ = std::make_unique<LocalAuthority>(state_dir_->path());
    }
    static void TearDownTestSuite() {
        authority_.reset();
        state_dir_.reset();
    }

    void SetUp() override { provision_seat(local_app_data_, "seat-a"); }
    std::filesystem::path outbound() const { return local_app_data_ / "Tavrin" / "Introductions" / "Outbound"; }

    // Runs a role with the service URL = authority + behaviour (path segments before the endpoint).
    ProgramRun run(const std::string& role, const std::string& behaviour = "",
                   std::map<std::string, std::string> env = {}) {
        std::map<std::string, std::string> base = {
            {"TAVRIN_STUN_HOST", "stun.test.invalid"},
            {"LOCALAPPDATA", local_app_data_.string()},
            {"TAVRIN_INTRODUCTION_SERVICE_URL", authority_->url() + behaviour},
            {"TAVRIN_INTRODUCTION_PUBLIC_KEY", authority_->public_key()},
            {"TAVRIN_CA_FILE", authority_->ca_file()},
        };
        for (auto& [k, v] : env) base[k] = v;
        return run_program_process({.args = {role}, .env = base});
    }

    static std::string requests_seen() { return slurp(authority_->requests_log().string()); }

    static inline std::unique_ptr<TempDir> state_dir_;
    static inline std::unique_ptr<LocalAuthority> authority_;
    TempDir root_;
    // A blank in the path, as in many user folders.
    const std::filesystem::path local_app_data_ = root_.path() / "Local App Data";
};

}  // namespace tavrin::testing
