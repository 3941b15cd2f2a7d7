/*
 * Holds bytes in one heap buffer that is overwritten over its full capacity before it is freed, by
 * destruction or move assignment. A move hands the buffer over and zeroes the source's sizes,
 * leaving the source empty and reusable.
 */
#include "core/secret_bytes.h"

#include <openssl/crypto.h>

#include <utility>

namespace tavrin {

SecretBytes::SecretBytes(std::size_t size) : bytes_(new char[size]()), capacity_(size), size_(size) {}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    // Without this test, a self-move would wipe the bytes it should keep.
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

void SecretBytes::shrink_to(std::size_t size) {
    // Never grows: from 32 bytes, 40 changes nothing and 20 wipes the last 12.
    if (size >= size_) return;
    // OPENSSL_cleanse: a plain memset of memory about to be freed may be left out by the compiler.
    OPENSSL_cleanse(bytes_.get() + size, size_ - size);
    size_ = size;
}

void SecretBytes::wipe() {
    if (bytes_) OPENSSL_cleanse(bytes_.get(), capacity_);
    bytes_.reset();
    capacity_ = 0;
    size_ = 0;
}

}  // namespace tavrin
