#pragma once
// A process clock that tests move by hand. SleepUntil jumps to the deadline
// so paced loops run at once; every sleep is recorded.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Clock.h"

namespace mrth::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::uint64_t startNanoseconds = 1'000'000'000) : m_now(startNanoseconds) {}

    std::uint64_t NowNanoseconds() const override { return m_now.load(); }
    void SleepUntil(std::uint64_t deadlineNanoseconds) override;

    void Set(std::uint64_t nanoseconds) { m_now.store(nanoseconds); }
    void Advance(std::uint64_t nanoseconds) { m_now.fetch_add(nanoseconds); }
    void AdvanceMilliseconds(std::uint64_t ms) { Advance(ms * 1'000'000); }

    // Deadlines passed to SleepUntil, in order.
    std::vector<std::uint64_t> Sleeps() const;

private:
    std::atomic<std::uint64_t> m_now;
    mutable std::mutex m_lock;
    std::vector<std::uint64_t> m_sleeps;
};

}  // namespace mrth::test
