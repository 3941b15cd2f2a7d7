#include <gtest/gtest.h>

#include "platform/com_owner.h"

namespace tavrin::platform {
namespace {

// Stands in for a COM object: counts the references given back.
struct Counted {
    int* released;
    void Release() { ++*released; }
};

TEST(ComOwner, ReleasesEachReferenceOnce) {
    int first = 0, second = 0;
    Counted a{&first}, b{&second};
    {
        ComOwner<Counted> owner;
        *owner.put() = &a;
        // A second out-parameter call gives back the reference held before.
        *owner.put() = &b;
        EXPECT_EQ(first, 1);
        ComOwner<Counted> moved = std::move(owner);
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.get(), &b);
        EXPECT_EQ(second, 0);
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace tavrin::platform
