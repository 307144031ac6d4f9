#include <gtest/gtest.h>

#include "core/CrashListener.h"
#include "core/CrashReport.h"
#include "core/GuardedSection.h"
#include "tarnwick/morvith3/cache/SqlCacheGuard.h"

namespace mrth::tarnwick {
namespace {

class CountingCrashListener final : public CrashListener {
public:
    void OnException(const std::exception&) override {}
    void OnCrash(CrashReport&) override { ++crashes; }
    int crashes = 0;
};

// The crash path itself is the crash handler's; here: the writer's work runs
// in a section whose notifier marks its slot and passes the report on.
TEST(SqlCacheGuard, WorkRunsGuardedAndACrashMarksTheSlotAndReachesTheListener) {
    CrashNotifier notifier = nullptr;
    void* context = nullptr;
    SqlCacheGuard::Run(5, [&] {
        ASSERT_NE(GuardedSection::Current(), nullptr);
        notifier = GuardedSection::Current()->Notifier();
        context = GuardedSection::Current()->Context();
    });
    EXPECT_EQ(GuardedSection::Current(), nullptr);
    ASSERT_NE(notifier, nullptr);

    CountingCrashListener listener;
    CrashListener* const previous = CurrentCrashListener();
    SetCrashListener(&listener);
    CrashReport report(nullptr, 0, "store crashed");
    EXPECT_FALSE(SqlCacheGuard::HasFailed(5));
    EXPECT_FALSE(notifier(report, context));
    SetCrashListener(previous);
    EXPECT_TRUE(SqlCacheGuard::HasFailed(5));
    EXPECT_FALSE(SqlCacheGuard::HasFailed(1));
    EXPECT_EQ(listener.crashes, 1);
}

}  // namespace
}  // namespace mrth::tarnwick
