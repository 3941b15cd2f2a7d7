#pragma once
// Bytes that must not outlive their use, such as a private key: one allocation of a fixed size,
// wiped before it is released or shortened, never copied (move only) and never printed.

#include <cstddef>
#include <memory>
#include <string_view>

namespace tavrin {

class SecretBytes {
public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(std::size_t size);
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes();

    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_.get(), size_}; }

    // Keeps the first `size` bytes (at most size()); the rest is wiped at once.
    void shrink_to(std::size_t size);

private:
    void wipe();

    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;  // what was allocated, all of it wiped at the end
    std::size_t size_ = 0;
};

}  // namespace tavrin
