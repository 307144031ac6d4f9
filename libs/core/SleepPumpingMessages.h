#pragma once
// A sleep that keeps the main thread serving its window and task queue.

#include <cstdint>

namespace mrth {

// Longest stretch the main thread sleeps without pumping.
constexpr std::uint32_t MainThreadSleepSliceMilliseconds = 10;

// Sleeps for the given time on the process clock. On the main thread the
// installed pump runs first and again after every slice of at most
// MainThreadSleepSliceMilliseconds (core/MainThreadWait.h); other threads
// only sleep. 0 pumps (on the main thread) and yields.
void SleepPumpingMessages(std::uint32_t milliseconds);

}  // namespace mrth
