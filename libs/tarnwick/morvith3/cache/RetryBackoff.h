#pragma once
// Spaces out the retries of a download that keeps failing its check (a
// group or an index whose CRC never matches): 100 ms after the first
// failure, doubling up to 10 s, per key. A success forgets the key. Without
// it, a damaged answer is asked for again on every frame, for ever. One
// thread only.

#include <cstdint>
#include <unordered_map>

namespace mrth::tarnwick {

class RetryBackoff {
public:
    static constexpr std::uint64_t FirstDelayMilliseconds = 100;
    static constexpr std::uint64_t LongestDelayMilliseconds = 10000;

    // The key of an (archive, group) pair.
    [[nodiscard]] static std::uint64_t keyOf(std::int32_t archive, std::int32_t group) {
        return std::uint64_t{static_cast<std::uint32_t>(archive)} << 32 |
               static_cast<std::uint32_t>(group);
    }

    // Records a failure at nowMs; the failures of key in a row, this one included.
    std::uint32_t fail(std::uint64_t key, std::uint64_t nowMs);
    // Forgets key's failures.
    void succeed(std::uint64_t key) { m_entries.erase(key); }
    // False while key waits out its delay. Cheap while nothing waits.
    [[nodiscard]] bool mayTry(std::uint64_t key, std::uint64_t nowMs) const {
        return m_entries.empty() || nowMs >= retryAt(key);
    }
    // When key may be tried again (0: at once).
    [[nodiscard]] std::uint64_t retryAt(std::uint64_t key) const;
    [[nodiscard]] std::uint32_t failures(std::uint64_t key) const;
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        std::uint32_t failures = 0;
        std::uint64_t retryAt = 0;
    };
    std::unordered_map<std::uint64_t, Entry> m_entries;
};

}  // namespace mrth::tarnwick
