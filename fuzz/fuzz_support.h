#pragma once
// Shared by the fuzz harnesses: the bytes as a view, and a scratch local store for the readers
// that work through the store. The harnesses drop the readers' Results with (void) on purpose:
// any outcome is fine, only a crash, a leak or a sanitizer report is a finding.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace tavrin::fuzz {

// The authority key the seed introductions in fuzz/corpus were signed with (made by
// tests/introductions_inbound/make_fixtures.py), so that mutated seeds reach the steps after
// verification.
inline constexpr const char* seed_authority_key = "7vJ843fl6wQLrfHHDpesHJQa2kFQ7VNXk+7jdQ6RG/Q=";

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t size) { return {data, size}; }

struct ScratchStore {
    std::filesystem::path base;   // LOCALAPPDATA
    std::filesystem::path store;  // LOCALAPPDATA/Tavrin
    Settings settings;
    ~ScratchStore() {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
};

// A fresh LOCALAPPDATA for this process with Tavrin/seat.json naming seat_id, and settings
// pointing at it and at the seeds' authority; made on the first call, removed when the process
// exits.
inline const ScratchStore& scratch_store(const char* seat_id) {
    static const ScratchStore scratch = [seat_id] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        const std::filesystem::path base = pattern;
        std::filesystem::create_directories(base / "Tavrin");
        std::ofstream(base / "Tavrin" / "seat.json") << "{\"seat_id\":\"" << seat_id << "\"}";
        Settings settings;
        settings.introduction_service_url = "https://authority.invalid";
        settings.introduction_public_key_b64 = seed_authority_key;
        settings.local_app_data = base;
        return ScratchStore{base, base / "Tavrin", std::move(settings)};
    }();
    return scratch;
}

}  // namespace tavrin::fuzz
