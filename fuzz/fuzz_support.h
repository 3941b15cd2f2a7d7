#pragma once
// Shared by the fuzz harnesses: the bytes as a view, and a scratch local store for the readers
// that work through the store.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::fuzz {

// The authority key the seed introductions in fuzz/corpus were signed with (made by
// tests/introductions_inbound/make_fixtures.py), so that mutated seeds reach the steps after
// verification.
inline constexpr const char* seed_authority_key = "7vJ843fl6wQLrfHHDpesHJQa2kFQ7VNXk+7jdQ6RG/Q=";

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

// A fresh LOCALAPPDATA for this process with Tavrin/seat.json naming seat_id, and the settings
// pointing at the seeds' authority; made on the first call, removed when the process exits.
// Returns LOCALAPPDATA/Tavrin.
inline const std::filesystem::path& scratch_store(const char* seat_id) {
    struct Scratch {
        std::filesystem::path base;
        std::filesystem::path store;
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(base, ignored);
        }
    };
    static const Scratch scratch = [seat_id] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        const std::filesystem::path base = pattern;
        std::filesystem::create_directories(base / "Tavrin");
        std::ofstream(base / "Tavrin" / "seat.json") << "{\"seat_id\":\"" << seat_id << "\"}";
        ::setenv("LOCALAPPDATA", base.c_str(), 1);
        ::setenv("TAVRIN_INTRODUCTION_PUBLIC_KEY", seed_authority_key, 1);
        ::setenv("TAVRIN_INTRODUCTION_SERVICE_URL", "https://authority.invalid", 1);
        return Scratch{base, base / "Tavrin"};
    }();
    return scratch.store;
}

}  // namespace tavrin::fuzz
