#pragma once
// Spaces out the attempts of a download that keeps failing: after a failure
// the next attempt waits, the wait doubling with each failure in a row up to
// the longest; a success starts again from the first wait. The owner keeps
// its own limits and clock, in one unit throughout. One thread only.

#include <cstdint>
#include <limits>

namespace mrth::tarnwick {

class RetryWait {
public:
    RetryWait(std::int64_t firstWait, std::int64_t longestWait)
        : m_firstWait(firstWait), m_longestWait(longestWait), m_wait(firstWait) {}

    // A failure at now: returns when the next attempt may start.
    std::int64_t fail(std::int64_t now);
    // The failures are forgotten: the next one waits the first wait.
    void succeed();
    // The wait in progress ends now (the user asked); a failure after it
    // still waits longer than the one before.
    void endWait() { m_retryAt = NoWait; }

    [[nodiscard]] bool mayTry(std::int64_t now) const { return now >= m_retryAt; }
    // What the next failure will wait.
    [[nodiscard]] std::int64_t nextWait() const { return m_wait; }

private:
    static constexpr std::int64_t NoWait = std::numeric_limits<std::int64_t>::min();

    std::int64_t m_firstWait;
    std::int64_t m_longestWait;
    std::int64_t m_wait;
    std::int64_t m_retryAt = NoWait;
};

}  // namespace mrth::tarnwick
