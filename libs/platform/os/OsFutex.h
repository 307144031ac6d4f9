#pragma once
// Sleeping on one 32-bit atomic word (the kernel's futex): a waiter sleeps
// while the word still holds the value it saw; a waker changes the word and
// wakes the sleepers. For hand-overs that must not take a lock.

#include <atomic>
#include <cstdint>

namespace mrth::os {

// Sleeps while word holds expected, at most timeoutNs (negative: without
// limit). May return early (a wake, a signal, the word already changed);
// the caller looks at the word again.
void FutexWait(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
               std::int64_t timeoutNs);

// Wakes every thread sleeping on word.
void FutexWakeAll(const std::atomic<std::uint32_t>& word);

}  // namespace mrth::os
