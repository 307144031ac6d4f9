/*
 * Holds the process-wide clock pointer and the default clock, which forwards to the operating
 * system's monotonic time. The pointer is read on every ProcessClock call, and null selects the
 * default.
 */
#include "core/Clock.h"

#include <atomic>

#include "platform/os/OsClock.h"

namespace mrth {
namespace {

class SystemClock final : public Clock {
public:
    constexpr SystemClock() = default;
    std::uint64_t NowNanoseconds() const override { return os::MonotonicNanoseconds(); }
    void SleepUntil(std::uint64_t deadlineNanoseconds) override {
        os::SleepUntilMonotonic(deadlineNanoseconds);
    }
    void SleepUntilPrecise(std::uint64_t deadlineNanoseconds) override {
        os::SleepUntilMonotonicPrecise(deadlineNanoseconds);
    }
};

// Initialised at compile time, so static initialisers elsewhere can already read the time.
constinit SystemClock s_systemClock;
std::atomic<Clock*> s_current{nullptr};

}  // namespace

Clock& ProcessClock() {
    // Pairs with the release store in SetProcessClock: a thread that sees a new pointer also sees
    // the clock's construction.
    Clock* clock = s_current.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : s_systemClock;
}

void SetProcessClock(Clock* clock) {
    s_current.store(clock, std::memory_order_release);
}

}  // namespace mrth
