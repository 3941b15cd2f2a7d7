#pragma once
// The owner of one COM interface pointer: it holds one reference and releases it when dropped or
// replaced. Written without <windows.h>: anything with Release() will do.

#include <utility>

namespace tavrin::platform {

template <class T>
class ComOwner {
public:
    ComOwner() = default;
    ComOwner(const ComOwner&) = delete;
    ComOwner& operator=(const ComOwner&) = delete;
    ComOwner(ComOwner&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    ComOwner& operator=(ComOwner&& other) noexcept {
        if (this != &other) {
            reset();
            held_ = std::exchange(other.held_, nullptr);
        }
        return *this;
    }
    ~ComOwner() { reset(); }

    T* get() const { return held_; }
    T* operator->() const { return held_; }
    explicit operator bool() const { return held_ != nullptr; }

    // For a call that hands out a new reference through T**: what was held is released first.
    T** put() {
        reset();
        return &held_;
    }
    // The same for calls that take void** (QueryInterface, ActivateObject).
    void** put_void() { return reinterpret_cast<void**>(put()); }

    void reset() {
        if (held_ != nullptr) std::exchange(held_, nullptr)->Release();
    }

private:
    T* held_ = nullptr;
};

}  // namespace tavrin::platform
