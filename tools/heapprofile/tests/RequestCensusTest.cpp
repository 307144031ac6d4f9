// The census counts each request by its thread's kind and size class,
// follows blocks to their free (from any thread) for the peak alive, and
// passes blocks it never saw on to the heap untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Thread.h"
#include "core/ThreadRecord.h"
#include "heap/AllocatorStack.h"
#include "heapprofile/RequestCensus.h"

namespace mrth::test {
namespace {

TEST(RequestCensus, CountsRequestsAndPeaksByKindAndClass) {
    void* const before = AllocatorStack::Allocate(40, 16);  // made before the census
    RequestCensus census;
    // Room made first: the census counts these vectors' own blocks too.
    std::vector<void*> kept;
    kept.reserve(8);
    std::vector<void*> many;
    many.reserve(5000);
    {
        ScopedAllocator counting(census);
        Thread worker;
        ASSERT_TRUE(worker.Start("Census-3", [&kept] {
            // Five 24-byte blocks alive at once, then one more after two go.
            for (int i = 0; i < 5; ++i) kept.push_back(AllocatorStack::Allocate(24, 16));
            AllocatorStack::Free(kept[0]);
            AllocatorStack::Free(kept[1]);
            kept.push_back(AllocatorStack::Allocate(30, 16));
            kept.push_back(AllocatorStack::Allocate(20000, 64));
        }));
        ASSERT_TRUE(worker.Join());
        // Freed on this thread: still the worker's kind's blocks.
        for (std::size_t i = 2; i < kept.size(); ++i) AllocatorStack::Free(kept[i]);
        AllocatorStack::Free(before);
        // Many blocks of one class, freed in a scattered order, keep the
        // table's probe chains whole.
        for (int i = 0; i < 5000; ++i) many.push_back(AllocatorStack::Allocate(3000, 16));
        for (std::size_t i = 0; i < many.size(); i += 2) AllocatorStack::Free(many[i]);
        for (std::size_t i = 1; i < many.size(); i += 2) AllocatorStack::Free(many[i]);
    }
    const RequestCensus::Counts small = census.CountsOf("Census", 24);
    EXPECT_EQ(small.requests, 6u);
    EXPECT_EQ(small.peak, 5u);
    EXPECT_EQ(small.alive, 0u);
    const RequestCensus::Counts large = census.CountsOf("Census", 20000);
    EXPECT_EQ(large.requests, 1u);
    EXPECT_EQ(large.alive, 0u);
    const char* const own = CurrentThreadName() != nullptr ? CurrentThreadName() : "(unnamed)";
    const RequestCensus::Counts mine = census.CountsOf(own, 3000);
    EXPECT_EQ(mine.requests, 5000u);
    EXPECT_EQ(mine.peak, 5000u);
    EXPECT_EQ(mine.alive, 0u);
    EXPECT_EQ(census.CountsOf("nobody", 24).requests, 0u);
}

}  // namespace
}  // namespace mrth::test
