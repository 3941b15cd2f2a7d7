#pragma once
// One owner for every C handle: std::unique_ptr with the library's own release function, e.g.
// Owned<EVP_PKEY, EVP_PKEY_free>. A deleter of another kind is only for a release that needs more
// than the pointer, and says so where it is.

#include <memory>

namespace tavrin {

template <auto release>
struct Releaser {
    template <class T>
    void operator()(T* p) const {
        if (p) release(p);
    }
};

template <class T, auto release>
using Owned = std::unique_ptr<T, Releaser<release>>;

}  // namespace tavrin
