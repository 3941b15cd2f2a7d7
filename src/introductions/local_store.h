#pragma once
// This seat's local store: the directory LOCALAPPDATA names, then "Tavrin". Its layout is known
// here and nowhere else:
//   seat.json                this seat's identity, provisioned from outside the program
//   seat-cert.pem            this seat's TLS client certificate, then any intermediates (optional)
//   seat-key.pem             its private key (optional; both or neither, see seat_credential.h)
//   Contacts/                accepted contact relationships
//   Introductions/Inbound/   introductions scanned from other seats
//   Introductions/Outbound/  this seat's own introductions and their QR pictures
// Files here are only ever created, never replaced or deleted.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "core/bounded_file.h"
#include "core/error.h"
#include "core/settings.h"

namespace tavrin {

// seat.json is a few dozen bytes; nothing valid comes near this.
inline constexpr ReadLimit seat_file_limit{std::size_t{64} * 1024, "LOCAL_SEAT_FILE_TOO_LARGE",
                                           "LOCAL_SEAT_FILE_NOT_REGULAR"};

// The store's places. Opened once by the front end and lent to the roles that keep files, as the
// Result of the open: a role reports an unavailable store only when it first needs the store, so
// roles that never touch it run without LOCALAPPDATA.
class LocalStore {
public:
    // Composes the paths and nothing more: no file is read or created, so opening early changes
    // nothing a role reports. "LOCALAPPDATA_NOT_AVAILABLE" when the variable is not set.
    static Result<LocalStore> open(const Settings& settings);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path seat_file() const { return root_ / "seat.json"; }
    std::filesystem::path seat_certificate_file() const { return root_ / "seat-cert.pem"; }
    std::filesystem::path seat_key_file() const { return root_ / "seat-key.pem"; }
    std::filesystem::path contacts_dir() const { return root_ / "Contacts"; }
    std::filesystem::path inbound_dir() const { return root_ / "Introductions" / "Inbound"; }
    std::filesystem::path outbound_dir() const { return root_ / "Introductions" / "Outbound"; }

    // This seat's id from seat.json ({"seat_id": "<non-blank>"}, UTF-8 without a byte-order mark),
    // read afresh at each call: "LOCAL_SEAT_NOT_PROVISIONED", seat_file_limit's codes,
    // "LOCAL_SEAT_FILE_WRONG_ENCODING:<path>:<encoding>" for a file saved as UTF-16 or with a
    // UTF-8 byte-order mark (as Windows tools save text), the reader's error or "LOCAL_SEAT_INVALID".
    Result<std::string> seat_id() const;

private:
    explicit LocalStore(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path root_;
};

// The seat id from the bytes of a seat file: the reader's error or "LOCAL_SEAT_INVALID".
Result<std::string> parse_seat_file(std::string_view bytes);

// Creates the directory and every missing parent; existing directories are fine.
Result<void> create_directories(const std::filesystem::path& dir);

}  // namespace tavrin
