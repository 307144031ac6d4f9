#include "core/SleepPumpingMessages.h"

#include <thread>

#include "core/Clock.h"
#include "core/MainThreadPump.h"
#include "core/MainThreadWait.h"
#include "core/ThreadRecord.h"

namespace mrth {
namespace {


}  // namespace

void SleepPumpingMessages(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        PumpMainThread();
        std::this_thread::yield();
        return;
    }
    const std::uint64_t deadline = NowNanoseconds() + milliseconds * NanosecondsPerMillisecond;
    if (!IsMainThread()) {
        ProcessClock().SleepUntil(deadline);
        return;
    }
    // Nothing to wait for but the time: pumps, then sleeps in slices with a
    // pump after each, until the deadline.
    static_cast<void>(WaitOnMainThread([] { return false; },
                                       MainThreadSleepSliceMilliseconds * NanosecondsPerMillisecond,
                                       deadline));
}

}  // namespace mrth
