/*
 * Sleeps on and wakes a 32-bit atomic through the raw futex call, in its private form, so sleeper
 * and waker must be threads of one process.
 */
#include "platform/os/OsFutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "platform/os/OsClock.h"

namespace mrth::os {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex word is the atomic's own storage");

// The kernel reads the word itself; the process's own futexes are private.
std::uint32_t* Address(const std::atomic<std::uint32_t>& word) {
    return const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(&word));
}

}  // namespace

// The kernel compares the word with expected as it queues the sleeper, so a change made just
// before the call is not slept through.
void FutexWait(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
               std::int64_t timeoutNs) {
    timespec timeout{};
    timespec* limit = nullptr;
    // Zero still sets a limit; 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
    if (timeoutNs >= 0) {
        timeout.tv_sec = static_cast<time_t>(static_cast<std::uint64_t>(timeoutNs) / NanosecondsPerSecond);
        timeout.tv_nsec = static_cast<long>(static_cast<std::uint64_t>(timeoutNs) % NanosecondsPerSecond);
        limit = &timeout;
    }
    (void)::syscall(SYS_futex, Address(word), FUTEX_WAIT_PRIVATE, expected, limit, nullptr, 0);
}

// INT_MAX as the count leaves no sleeper behind.
void FutexWakeAll(const std::atomic<std::uint32_t>& word) {
    (void)::syscall(SYS_futex, Address(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace mrth::os
