#pragma once
// Introductions received from other seats: present, accept into the contacts store, or decline.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/bounded_file.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/settings.h"
#include "introductions/alm_introduction.h"
#include "introductions/local_store.h"

namespace tavrin {

struct PresentedIntroduction {
    AlmAuthorizedIntroduction authorized;
    std::filesystem::path source_path;
    std::string introduction_sha256;
};

struct ContactRelationship {
    std::string schema = "tavrin-contact-relationship-v1";
    std::string relationship_id;
    std::string local_seat_id;
    std::string remote_seat_id;
    std::string remote_seat_entitlement_id;
    std::string source_introduction_id;
    std::string source_introduction_sha256;
    std::uint64_t accepted_at_unix = 0;
};

struct AcceptedIntroduction {
    ContactRelationship relationship;
    std::filesystem::path path;
};

// An introduction has to fit one QR code (under 3 KB); the largest scanned payload the program
// stores (64 KiB) still reads back.
inline constexpr ReadLimit introduction_file_limit{std::size_t{64} * 1024, "INTRODUCTION_FILE_TOO_LARGE",
                                                   "INTRODUCTION_FILE_NOT_REGULAR"};

// Each reads the file and checks the envelope against the authority's key at the clock's time;
// accepting also stamps the relationship with it and stores it in the contacts folder. Only
// accepting needs the store, and only once the file has verified.
Result<PresentedIntroduction> present_introduction(const Settings& settings, const std::filesystem::path& path,
                                                   Clock& clock);
Result<AcceptedIntroduction> accept_introduction(const Settings& settings, const Result<LocalStore>& store,
                                                 const std::filesystem::path& path, Clock& clock);
Result<PresentedIntroduction> decline_introduction(const Settings& settings, const std::filesystem::path& path,
                                                   Clock& clock);

// "contact-" + the first 32 hex digits of SHA-256(local LF remote LF introduction id).
std::string relationship_id(std::string_view local_seat_id, std::string_view remote_seat_id,
                            std::string_view introduction_id);

// The relationship file's exact text (pretty form, final line feed included).
std::string relationship_file_text(const ContactRelationship& relationship);

}  // namespace tavrin
