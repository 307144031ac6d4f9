#include "core/SleepPumpingMessages.h"

#include <algorithm>
#include <thread>

#include "core/Clock.h"
#include "core/MainThreadPump.h"
#include "core/ThreadRecord.h"

namespace mrth {
namespace {

constexpr std::uint64_t NanosecondsPerMillisecond = 1'000'000;

}  // namespace

void SleepPumpingMessages(std::uint32_t milliseconds) {
    Clock& clock = ProcessClock();
    const bool mainThread = IsMainThread();
    if (mainThread) PumpMainThread();
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    const std::uint64_t deadline = clock.NowNanoseconds() + milliseconds * NanosecondsPerMillisecond;
    if (!mainThread) {
        clock.SleepUntil(deadline);
        return;
    }
    for (;;) {
        const std::uint64_t now = clock.NowNanoseconds();
        if (now >= deadline) return;
        clock.SleepUntil(std::min(deadline, now + MainThreadSleepSliceMilliseconds * NanosecondsPerMillisecond));
        if (clock.NowNanoseconds() >= deadline) return;
        PumpMainThread();
    }
}

}  // namespace mrth
