#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"
#include "testsupport/CountingAllocator.h"

// Let the access fault kill the child (not the sanitizer's handler), and let
// the sanitizer's allocator answer an impossible request with null.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:allocator_may_return_null=1";
}

namespace mrth {
namespace {

TEST(HeapDeathTest, NullFromAllocatorIsFatalWithTheFrontsReport) {
    EXPECT_EXIT(
        {
            test::CountingAllocator refusing(test::CountingAllocator::Mode::ReturnNull);
            ScopedAllocator scope(refusing);
            void* block = AllocateAligned(64, 16);
            (void)block;
        },
        testing::KilledBySignal(SIGSEGV),
        "\\*\\* FATAL ERROR \\*\\*Failed to allocate 64 bytes with alignment 16\n"
        "libs/heap/NewCustom\\(105\\): pMem");
}

TEST(HeapDeathTest, RunTimeRefusalIsFatalWithTheProxysReport) {
    EXPECT_EXIT(
        {
            void* block = AllocateAligned(std::uint64_t{1} << 62, 16);
            (void)block;
        },
        testing::KilledBySignal(SIGSEGV),
        "\\*\\* FATAL ERROR \\*\\*Failed to allocate 4611686018427387904 bytes\n"
        "libs/systemheap/CRTHeapAllocatorProxy\\(37\\): mem != nullptr");
}

}  // namespace
}  // namespace mrth
