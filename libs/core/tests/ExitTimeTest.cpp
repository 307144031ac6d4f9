// What happens while the process exits: objects of the shared pools released
// by exit handlers and statics, and the worker pool torn down.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/SharedObjectPool.h"
#include "core/TPSingleton.h"

namespace mrth {
namespace {

struct ExitCells {
    static constexpr std::uint32_t Capacity = 16;
    static constexpr std::size_t CellBytes = 64;
};

struct Payload {
    std::uint64_t words[4] = {1, 2, 3, 4};
};

std::shared_ptr<Payload> s_heldUntilExit;

void ReleaseAtExit() {
    // Registered before the pool's first use, so it runs after anything the
    // pool registered: the pool must still be there.
    if (s_heldUntilExit->words[3] != 4) std::_Exit(3);
    s_heldUntilExit.reset();
}

[[noreturn]] void HoldPooledObjectAndExit() {
    std::atexit(ReleaseAtExit);
    s_heldUntilExit = MakePooledShared<ExitCells, Payload>();
    if (!SharedObjectPool<ExitCells>::Instance().Owns(s_heldUntilExit.get())) std::_Exit(2);
    std::exit(0);
}

TEST(ExitTimeDeathTest, ReferenceDroppedByAnEarlierExitHandlerStaysClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HoldPooledObjectAndExit(), testing::ExitedWithCode(0), "");
}

// The teardown at exit joins the workers after the jobs still queued.
TEST(ExitTimeDeathTest, PublishedWorkerPoolIsTornDownAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TPSingleton& pool = TPSingleton::Create(2);
            for (int i = 0; i < 100; ++i) {
                static_cast<void>(pool.Enqueue([] { std::this_thread::yield(); }));
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mrth
