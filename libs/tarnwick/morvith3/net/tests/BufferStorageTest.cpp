// Storage: resize's cases with both allocators, moving, clearing and the
// readable end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

#include "BufferTestUtil.h"
#include "PingWorkers.h"
#include "heap/AllocatorStack.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

using test::Bytes;
using test::Contents;

// A second source of blocks, as the pooled packet buffers have: counts what
// passes through it.
std::atomic<int> g_poolAllocations{0};
// Both counters only grow and are not reset between tests, so Count works with differences.
std::atomic<int> g_poolReleases{0};

// posix_memalign reports failure through its return value, so a failed request aborts here instead
// of handing back a null block. It does not zero the memory either, so the zeros a test expects
// must be written by Buffer.
void* PoolLikeAllocate(std::uint64_t size, std::uint64_t alignment) {
    ++g_poolAllocations;
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0) std::abort();
    return block;
}

void PoolLikeRelease(void* block) {
    ++g_poolReleases;
    std::free(block);
}

// The address of this object matters: Count recognises the allocator by comparing pointers, so a
// copy of PoolLike would be measured as heap traffic.
constexpr BufferAllocator PoolLike{&PoolLikeAllocate, &PoolLikeRelease};

struct Counts {
    int allocations = 0;
    int releases = 0;
    bool operator==(const Counts&) const = default;
};

// Runs step with the allocator's traffic counted.
Counts Count(const BufferAllocator& allocator, const std::function<void()>& step) {
    // PoolLike has its own counters, and the traffic is how far they move while step runs. Another
    // allocator is measured by a counting allocator installed around the step.
    if (&allocator == &PoolLike) {
        const int allocations = g_poolAllocations;
        const int releases = g_poolReleases;
        step();
        return {g_poolAllocations - allocations, g_poolReleases - releases};
    }
    // The wait comes before the counting allocator is installed, so a ping worker that is still
    // running cannot overlap the measured step.
    EXPECT_TRUE(mrth::test::WaitForPingWorkersToEnd());
    mrth::test::CountingAllocator counting;
    {
        // The inner scope removes the counting allocator again before its totals are read, and
        // counting, declared outside it, outlives its use.
        ScopedAllocator scoped(counting);
        step();
    }
    return {static_cast<int>(counting.Allocations()), static_cast<int>(counting.Frees())};
}

TEST(BufferStorage, ResizeCasesWithBothAllocators) {
    struct Case {
        const char* name;
        std::uint64_t size;
        std::uint32_t flags;
        Counts traffic;
        std::uint64_t capacity;
        Bytes contents;  // expected; empty with capacity > 0 means unset
        bool sameBlock;
    };
    const Bytes old(8, 0x5A);
    // The numbers in the case names are flags: 1 is NewBlock, 2 KeepContents and 4 Unzeroed. At an
    // unchanged size KeepContents alone still zeroes; keeping the bytes takes Unzeroed as well.
    // Growing from 8 to 12 with flags 1 and 2 gives eight bytes of 0x5A and then four zeros.
    const Case cases[] = {
        {"same size zeroes", 8, Buffer::KeepContents, {0, 0}, 8, Bytes(8, 0), true},
        {"same size keeps with 2 and 4", 8, Buffer::KeepContents | Buffer::Unzeroed, {0, 0}, 8, old, true},
        {"same size with 4 alone zeroes", 8, Buffer::Unzeroed, {0, 0}, 8, Bytes(8, 0), true},
        {"other size without 1 changes nothing", 16, 0, {0, 0}, 8, old, true},
        {"size 0 frees", 0, 0, {0, 1}, 0, {}, false},
        {"new smaller block keeps its part", 4, Buffer::NewBlock | Buffer::KeepContents, {1, 1}, 4, Bytes(4, 0x5A),
         false},
        {"new larger block keeps and zeroes", 12, Buffer::NewBlock | Buffer::KeepContents, {1, 1}, 12,
         {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0, 0, 0, 0}, false},
        {"new block zeroed", 12, Buffer::NewBlock, {1, 1}, 12, Bytes(12, 0), false},
        {"new block unset", 12, Buffer::NewBlock | Buffer::Unzeroed, {1, 1}, 12, {}, false},
    };
    const BufferAllocator* allocators[] = {&HeapBufferAllocator(), &PoolLike};
    for (const BufferAllocator* allocator : allocators) {
        SCOPED_TRACE(allocator == &PoolLike ? "pool-like allocator" : "heap allocator");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Built outside Count, so neither this first block nor its release at the end of the
            // iteration shows up in the traffic.
            Buffer buffer(8, *allocator);
            std::memset(buffer.data(), 0x5A, 8);
            // A position other than 0 shows that resize leaves it alone, even where the new
            // capacity is 0 and the position lies past it.
            buffer.setPosition(3);
            const std::uint8_t* before = buffer.data();
            const Counts traffic = Count(*allocator, [&] { buffer.resize(c.size, c.flags); });
            EXPECT_EQ(traffic, c.traffic);
            EXPECT_EQ(buffer.capacity(), c.capacity);
            EXPECT_EQ(buffer.position(), 3u);
            EXPECT_EQ(buffer.data() == before, c.sameBlock);
            EXPECT_EQ(buffer.data() == nullptr, c.capacity == 0);
            // An unset block has no defined bytes to compare. With capacity 0 both sides are
            // empty, so that comparison still runs.
            if (!c.contents.empty() || c.capacity == 0) {
                EXPECT_EQ(Contents(buffer), c.contents);
            }
        }
    }
}

TEST(BufferStorage, FirstBlockAndConstruction) {
    Buffer empty;
    EXPECT_EQ(empty.capacity(), 0u);
    // The buffer is destroyed inside the lambda, so the count covers its whole life: one
    // allocation by resize and one release by the destructor. Flags of 0 would change nothing on a
    // buffer that already had a block of another size.
    const Counts traffic = Count(PoolLike, [&] {
        Buffer pooled(0, PoolLike);
        pooled.resize(6, 0);  // no block yet: a zeroed one
        EXPECT_EQ(Contents(pooled), Bytes(6, 0));
    });
    EXPECT_EQ(traffic, (Counts{1, 1}));
}

TEST(BufferStorage, MovingTakesTheWholeState) {
    Buffer source(8, PoolLike);
    source.writeInt(7);
    source.setDataLength(6);
    // Position 4 and data length 6 leave two bytes, too few for a long. The read gives 0, sets the
    // overrun flag and leaves the position at 4, which gives the move some state to carry.
    EXPECT_EQ(source.readLong(), 0);
    const std::uint8_t* block = source.data();

    Buffer target(std::move(source));
    EXPECT_EQ(target.data(), block);
    EXPECT_EQ(target.position(), 4u);
    EXPECT_EQ(target.readableEnd(), 6u);
    EXPECT_TRUE(target.hasOverrun());
    EXPECT_EQ(source.capacity(), 0u);  // the source is left empty
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_FALSE(source.hasOverrun());

    // Exchanging storage, as the packet pools do; each block goes back to
    // its own allocator when freed.
    Buffer heap(4);
    const Counts traffic = Count(PoolLike, [&] {
        // The swap exchanges the blocks without allocating. Afterwards heap holds the pool block,
        // so its clear is the one release counted, while target frees the heap block through the
        // other allocator.
        std::swap(heap, target);
        target.clear();
        heap.clear();
    });
    EXPECT_EQ(traffic, (Counts{0, 1}));
}

TEST(BufferStorage, ClearAndReadableEnd) {
    Buffer buffer = test::BufferOf({1, 2, 3, 4});
    buffer.setDataLength(2);
    EXPECT_EQ(buffer.readableEnd(), 2u);
    EXPECT_EQ(buffer.remaining(), 2u);
    EXPECT_EQ(buffer.byteAt(1), 2);
    // The storage holds a 3 here, but the readable end is 2, so the read gives 0 and records an
    // overrun.
    EXPECT_EQ(buffer.byteAt(2), 0);
    EXPECT_TRUE(buffer.hasOverrun());
    // A length beyond the storage is cut to the capacity, here 4.
    buffer.setDataLength(100);
    EXPECT_EQ(buffer.readableEnd(), 4u);
    buffer.clearDataLength();
    EXPECT_EQ(buffer.byteAt(3), 4);
    EXPECT_EQ(buffer.position(), 0u);

    buffer.setPosition(2);
    buffer.clear();
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.position(), 0u);
    EXPECT_EQ(buffer.readableEnd(), 0u);
    EXPECT_FALSE(buffer.hasOverrun());
}

// The files of a split group view their group's bytes: each view reads and
// writes only its own stretch, and never frees what it does not own.
TEST(BufferStorage, ViewsOfBorrowedBytes) {
    std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Buffer view(bytes + 2, 3, Buffer::BorrowedBytes{});
    EXPECT_TRUE(view.borrowsBytes());
    EXPECT_EQ(view.capacity(), 3u);
    EXPECT_EQ(view.readableEnd(), 3u);
    // Reads bytes[2] and bytes[3] high byte first, which leaves one of the view's three bytes.
    EXPECT_EQ(view.readUnsignedShort(), 0x0304);
    view.writeShort(0x7777);  // one byte left: refused
    EXPECT_TRUE(view.hasOverrun());
    // The whole array is compared, so half of a refused short or a write beyond the view would
    // show.
    EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    Buffer moved(std::move(view));
    EXPECT_TRUE(moved.borrowsBytes());
    EXPECT_FALSE(view.borrowsBytes());
    EXPECT_EQ(moved.data(), bytes + 2);

    // Growing takes a block of its own; the borrowed bytes stay as they were.
    moved.resize(6, Buffer::NewBlock | Buffer::KeepContents | Buffer::Unzeroed);
    EXPECT_FALSE(moved.borrowsBytes());
    EXPECT_NE(moved.data(), bytes + 2);
    moved.setPosition(0);
    moved.writeByte(9);
    // The new block kept 3, 4, 5 and only its first byte became 9. That bytes[2] is still 3 shows
    // the two no longer share storage.
    EXPECT_EQ(Bytes(moved.data(), moved.data() + 3), (Bytes{9, 4, 5}));
    EXPECT_EQ(bytes[2], 3);

    Buffer cleared(bytes, 8, Buffer::BorrowedBytes{});
    cleared.clear();  // would free a stack array if it owned it
    EXPECT_EQ(cleared.data(), nullptr);
    EXPECT_FALSE(cleared.borrowsBytes());
    // A view of no bytes keeps no pointer and does not count as borrowing.
    const Buffer empty(bytes, 0, Buffer::BorrowedBytes{});
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_FALSE(empty.borrowsBytes());
}

}  // namespace
}  // namespace mrth::tarnwick
