/*
 * Checks that a pool block freed twice ends the process with a message saying so and, in sanitizer
 * builds, that touching pool storage not handed out is reported. Each statement runs in a child
 * process, which installs its own fatal-error hook where the message matters. The threadsafe style
 * starts that child by running the test binary afresh.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/Report.h"
#include "core/Thread.h"
#include "heap/BlockPool.h"
#include "heap/ThreadHeap.h"

namespace mrth {
namespace {

// An owner number no thread heap takes (heaps count up from 1).
constexpr std::uint64_t DeathTestOwner = ~std::uint64_t{0};

// Writes to stderr because EXPECT_DEATH matches its pattern against the child's stderr.
void PrintFatal(const char* message, int, const char*) {
    std::fprintf(stderr, "%s\n", message);
}

// Two blocks of a pool whose thread has ended (both still held).
std::pair<void*, void*> BlocksOfEndedThread() {
    std::pair<void*, void*> blocks;
    Thread thread;
    if (!thread.Start("short-lived", [&blocks] {
            SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
            blocks = {SmallAlloc(40), SmallAlloc(40)};
        })) {
        // Null blocks make both frees do nothing, so the death test fails instead of passing by
        // accident.
        return {};
    }
    // Without the join the pool could still have its owner when the blocks are freed.
    static_cast<void>(thread.Join());
    return blocks;
}

// The second block must stay out: the last one back would delete the pool, and the repeated free
// would find no slab.
TEST(ThreadHeapDeathTest, BlockOfAnEndedThreadFreedTwiceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetFatalErrorHook(PrintFatal);
            const auto blocks = BlocksOfEndedThread();
            PoolFree(blocks.first);  // back to the orphan pool, which still has one out
            PoolFree(blocks.first);
        },
        "freed twice");
}

TEST(ThreadHeapDeathTest, PoolBlockFreedTwiceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetFatalErrorHook(PrintFatal);
            BlockPool pool(DeathTestOwner, 32, 4, 16);
            void* block = pool.Allocate();
            pool.Free(block);
            pool.Free(block);
        },
        "freed twice");
}

// The sizes reach the 4-, 48- and 256-byte pools. Freeing the other block in between means the
// repeated one is no longer the latest freed, so comparing with that alone would not catch it.
TEST(ThreadHeapDeathTest, ThreadPoolBlockFreedTwiceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::uint64_t sizes[] = {3, 40, 200};
    for (const std::uint64_t size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_DEATH(
            {
                SetFatalErrorHook(PrintFatal);
                SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
                void* other = SmallAlloc(size);
                void* block = SmallAlloc(size);
                PoolFree(block);
                PoolFree(other);
                PoolFree(block);
            },
            "freed twice");
    }
}

#if defined(MRTH_ASAN)
// The volatile access keeps the compiler from dropping the stray write.
TEST(ThreadHeapDeathTest, UseOfAFreedPoolBlockIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockPool pool(DeathTestOwner, 32, 4, 16);
            auto* block = static_cast<volatile char*>(pool.Allocate());
            block[0] = 1;
            pool.Free(const_cast<char*>(block));
            block[3] = 2;
        },
        "use-after-poison");
}

// The write stays within the slab's own storage, so only the pool's poisoning can reveal it.
TEST(ThreadHeapDeathTest, UntouchedPoolStorageIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockPool pool(DeathTestOwner, 32, 4, 16);
            auto* block = static_cast<volatile char*>(pool.Allocate());
            block[32] = 1;  // the next block, never handed out
        },
        "use-after-poison");
}
#endif

}  // namespace
}  // namespace mrth
