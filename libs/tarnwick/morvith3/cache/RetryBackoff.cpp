/*
 * Counts failures per key and turns the count into the time of the next try; an unknown key reads
 * as 0 for both.
 */
#include "tarnwick/morvith3/cache/RetryBackoff.h"

namespace mrth::tarnwick {

std::uint32_t RetryBackoff::fail(std::uint64_t key, std::uint64_t nowMs) {
    Entry& entry = m_entries[key];
    if (entry.failures < UINT32_MAX) ++entry.failures;
    std::uint64_t delay = FirstDelayMilliseconds;
    // Failures 1, 2 and 3 give 100, 200 and 400 ms, the 7th 6400; the 8th reaches 12800 and is cut
    // to 10000.
    for (std::uint32_t i = 1; i < entry.failures && delay < LongestDelayMilliseconds; ++i)
        delay *= 2;
    if (delay > LongestDelayMilliseconds) delay = LongestDelayMilliseconds;
    entry.retryAt = nowMs + delay;
    return entry.failures;
}

std::uint64_t RetryBackoff::retryAt(std::uint64_t key) const {
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? 0 : found->second.retryAt;
}

std::uint32_t RetryBackoff::failures(std::uint64_t key) const {
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? 0 : found->second.failures;
}

}  // namespace mrth::tarnwick
