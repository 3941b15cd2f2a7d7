#pragma once
// Signed introduction files for tests, made by the stand-alone Python signer
// (tests/introductions_inbound/make_fixtures.py), never by the program's own code: for the unit
// tests at build time, into the folder TAVRIN_INTRODUCTION_FIXTURES names (a program under wine
// cannot start the signer); for the process tests at test time.

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "slurp.h"
#ifndef TAVRIN_INTRODUCTION_FIXTURES
#include "run_program.h"
#include "temp_dir.h"
#endif

namespace tavrin::testing {

class IntroductionFixtures {
public:
    // Issue and expiry times of the fixtures (see make_fixtures.py).
    static constexpr std::uint64_t issued_at = 1700000000;
    static constexpr std::uint64_t expires_at = 4102444800;

    // Generated once per test process.
    static const IntroductionFixtures& get() {
        static IntroductionFixtures fixtures;
        return fixtures;
    }

    std::filesystem::path file(const std::string& name) const { return dir() / (name + ".json"); }
    std::string text(const std::string& name) const { return slurp(file(name).string()); }
    // Base64 public keys: authority, other_authority, not_a_point, x_zero_sign_set, y_equals_p,
    // short_31, long_33.
    std::string key(const std::string& name) const { return keys_.at("base64").at(name).get<std::string>(); }
    // The same keys as 32 raw bytes (only for the 32-byte ones).
    std::array<unsigned char, 32> key_bytes(const std::string& name) const {
        std::string hex = keys_.at("hex").at(name).get<std::string>();
        if (hex.size() != 64) throw std::runtime_error("not a 32-byte key: " + name);
        std::array<unsigned char, 32> bytes{};
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        return bytes;
    }

private:
#ifdef TAVRIN_INTRODUCTION_FIXTURES
    IntroductionFixtures() { keys_ = nlohmann::json::parse(slurp(dir() / "keys.json")); }
    std::filesystem::path dir() const { return TAVRIN_INTRODUCTION_FIXTURES; }
#else
    IntroductionFixtures() {
        const ProgramRun made = run_process(
            "/usr/bin/python3",
            {.args = {std::string(TAVRIN_SOURCE_DIR) + "/tests/introductions_inbound/make_fixtures.py", dir_.path().string()}});
        if (made.exit_status != 0) throw std::runtime_error("make_fixtures.py failed: " + made.err);
        keys_ = nlohmann::json::parse(slurp(dir() / "keys.json"));
    }
    std::filesystem::path dir() const { return dir_.path(); }
    TempDir dir_;
#endif
    nlohmann::json keys_;
};

}  // namespace tavrin::testing
