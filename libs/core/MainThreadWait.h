#pragma once
// Waits that keep the main thread serving. The window lives on the main
// thread and other threads hand it work through its queue, so a main thread
// that blocks outright freezes the window and can deadlock a thread that is
// itself waiting for the main thread. These helpers wait in slices and run
// the main-thread pump (core/MainThreadPump.h) between them; on any other
// thread they simply wait.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

#include "core/Clock.h"
#include "core/MainThreadPump.h"
#include "core/ThreadRecord.h"

namespace mrth {

constexpr std::uint64_t NoWaitDeadline = std::numeric_limits<std::uint64_t>::max();

// Polls ready() until it holds or the process clock reaches the deadline.
// Between polls it pumps the main thread (on the main thread only) and then
// sleeps at most one slice, never past the deadline. The pump runs at least
// once unless ready() holds at entry, so a zero-length wait still serves the
// queue. Returns ready()'s last answer.
template <typename Ready>
bool WaitOnMainThread(Ready&& ready, std::uint64_t sliceNanoseconds,
                      std::uint64_t deadlineNanoseconds = NoWaitDeadline) {
    if (ready()) return true;
    const std::uint64_t slice = std::max<std::uint64_t>(sliceNanoseconds, 1);
    for (;;) {
        PumpMainThread();
        if (ready()) return true;
        const std::uint64_t now = NowNanoseconds();
        if (now >= deadlineNanoseconds) return false;
        const std::uint64_t wake =
            deadlineNanoseconds - now > slice ? now + slice : deadlineNanoseconds;
        ProcessClock().SleepUntil(wake);
    }
}

// Waits on a condition variable until ready() holds; lock must hold the
// mutex that guards what ready() reads. On the main thread the wait wakes
// after each slice, releases the lock and pumps, so a pumped task may take
// the same mutex. Elsewhere it is a plain predicate wait. The slice is a
// wake-up cadence only, not a measured time, so it needs no process clock.
template <typename Ready>
void WaitOnMainThread(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                      Ready&& ready, std::chrono::nanoseconds slice) {
    if (!IsMainThread()) {
        condition.wait(lock, ready);
        return;
    }
    while (!ready()) {
        if (condition.wait_for(lock, slice, ready)) return;
        lock.unlock();
        PumpMainThread();
        lock.lock();
    }
}

}  // namespace mrth
