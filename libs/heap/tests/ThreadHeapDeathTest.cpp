#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/Report.h"
#include "core/Thread.h"
#include "heap/BlockPool.h"
#include "heap/ThreadHeap.h"

namespace mrth {
namespace {

void PrintFatal(const char* message, int, const char*) {
    std::fprintf(stderr, "%s\n", message);
}

// A block of a pool whose thread has ended (the block is still held).
void* BlockOfEndedThread() {
    void* block = nullptr;
    Thread thread;
    if (!thread.Start("short-lived", [&block] {
            SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
            block = SmallAlloc(40);
        })) {
        return nullptr;
    }
    static_cast<void>(thread.Join());
    return block;
}

TEST(ThreadHeapDeathTest, FreeingABlockOfAnEndedThreadIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetFatalErrorHook(PrintFatal);
            void* block = BlockOfEndedThread();
            // The storage outlives its thread: the block is still usable...
            std::memset(block, 0x33, 40);
            // ...but it cannot be freed.
            PoolFree(block);
        },
        "freed after its thread ended");
}

TEST(ThreadHeapDeathTest, StorageBlockFreedTwiceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetFatalErrorHook(PrintFatal);
            BlockPool pool;
            pool.Init(32, 4, 16, 0);
            void* block = pool.Allocate().block;
            pool.Free(block);
            pool.Free(block);
        },
        "freed twice");
}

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
TEST(ThreadHeapDeathTest, UseOfAFreedPoolBlockIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockPool pool;
            pool.Init(32, 4, 16, 0);
            auto* block = static_cast<volatile char*>(pool.Allocate().block);
            block[0] = 1;
            pool.Free(const_cast<char*>(block));
            block[3] = 2;
        },
        "use-after-poison");
}

TEST(ThreadHeapDeathTest, UntouchedPoolStorageIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BlockPool pool;
            pool.Init(32, 4, 16, 0);
            auto* block = static_cast<volatile char*>(pool.Allocate().block);
            block[32] = 1;  // the next block, never handed out
        },
        "use-after-poison");
}
#endif

}  // namespace
}  // namespace mrth
