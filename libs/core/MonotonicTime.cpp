#include "core/MonotonicTime.h"

#include <atomic>

#include "core/Clock.h"

namespace mrth {
namespace {

std::atomic<std::uint64_t> g_lastReading{0};  // milliseconds, as read from the clock
std::atomic<std::uint64_t> g_correction{0};   // sum of the steps back seen so far
std::atomic<std::uint64_t> g_highest{0};      // highest value handed out

}  // namespace

std::uint64_t GetMonotonicTimeMs() {
    // Read the clock after loading the last reading, and again whenever
    // another thread stored one meanwhile: on a clock that only moves
    // forward the reading is then never below the last one, so only a real
    // step back adds to the correction.
    std::uint64_t previous = g_lastReading.load(std::memory_order_acquire);
    std::uint64_t reading = 0;
    do {
        reading = NowNanoseconds() / 1'000'000;
    } while (!g_lastReading.compare_exchange_weak(previous, reading, std::memory_order_acq_rel));
    if (reading < previous) g_correction.fetch_add(previous - reading, std::memory_order_acq_rel);
    std::uint64_t result = reading + g_correction.load(std::memory_order_acquire);

    // Another thread may have added to the correction between our store and
    // our load of it; never hand out less than anyone already got.
    std::uint64_t highest = g_highest.load(std::memory_order_acquire);
    while (result > highest &&
           !g_highest.compare_exchange_weak(highest, result, std::memory_order_acq_rel)) {
    }
    return result > highest ? result : highest;
}

void RestartMonotonicTime() {
    g_lastReading.store(0, std::memory_order_release);
    g_correction.store(0, std::memory_order_release);
    g_highest.store(0, std::memory_order_release);
}

}  // namespace mrth
