/*
 * Exercises aligned allocation, null frees and the allocator stack, using address remainders and
 * the counts of an allocator pushed for the test. Every push must be matched by a pop before a
 * test ends, because other tests compare the top of the stack with the default allocator.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"
#include "testsupport/CountingAllocator.h"

namespace mrth {
namespace {

// Size 0 must also give a non-null block. Filling the whole requested size lets a sanitizer build
// notice a block that is too short.
TEST(Heap, AllocatesEverySizeAtEveryAlignment) {
    const std::uint64_t sizes[] = {0, 1, 15, 4097};
    const std::uint64_t alignments[] = {8, 16, 64, 4096};
    for (const auto size : sizes) {
        for (const auto alignment : alignments) {
            SCOPED_TRACE(testing::Message() << "size " << size << " alignment " << alignment);
            void* block = AllocateAligned(size, alignment);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
            std::memset(block, 0xA5, size);
            AllocatorStack::Free(block);
        }
    }
}

TEST(Heap, FreeOfNullDoesNothing) {
    AllocatorStack::Free(nullptr);
    test::CountingAllocator counting;
    ScopedAllocator scope(counting);
    // Repeated with the counting allocator on top, to show that null is not passed on to it.
    AllocatorStack::Free(nullptr);
    EXPECT_EQ(counting.Frees(), 0u);
}

TEST(Heap, StacksStartAtTheirDefaults) {
    EXPECT_EQ(AllocatorStack::TopTag(), 1u);
    EXPECT_EQ(AllocatorStack::TopAlignment(), 16u);
    EXPECT_EQ(AllocatorStack::TopFlags(), 0u);
    EXPECT_EQ(&AllocatorStack::TopAllocator(), &AllocatorStack::DefaultAllocator());
}

TEST(Heap, PushedAllocatorServesStandardContainersAndNew) {
    struct alignas(128) OverAligned {
        char bytes[128];
    };
    test::CountingAllocator counting;
    {
        // Declared first and so destroyed last, after the containers have released their storage;
        // the closing comparison of counts relies on it.
        ScopedAllocator scope(counting);
        std::vector<int> numbers(100, 7);
        std::string text(200, 'x');
        auto* over = new OverAligned();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(over) % 128, 0u);
        delete over;
        EXPECT_GE(counting.Allocations(), 3u);
        EXPECT_EQ(counting.LargestAlignment(), 128u);
        // The vector's 100 four-byte integers make the 400.
        EXPECT_GE(counting.LargestRequest(), 400u);
    }
    EXPECT_EQ(&AllocatorStack::TopAllocator(), &AllocatorStack::DefaultAllocator());
    EXPECT_EQ(counting.Frees(), counting.Allocations());
}

TEST(Heap, DeepPushesSpillAndPopBack) {
    test::CountingAllocator allocators[20];
    for (auto& allocator : allocators) AllocatorStack::PushAllocator(allocator);
    EXPECT_EQ(&AllocatorStack::TopAllocator(), &allocators[19]);
    for (int i = 19; i >= 0; --i) {
        // Checking before each pop shows a lost or swapped entry at its own depth.
        EXPECT_EQ(&AllocatorStack::TopAllocator(), &allocators[i]);
        AllocatorStack::PopAllocator();
    }
    EXPECT_EQ(&AllocatorStack::TopAllocator(), &AllocatorStack::DefaultAllocator());
}

}  // namespace
}  // namespace mrth
