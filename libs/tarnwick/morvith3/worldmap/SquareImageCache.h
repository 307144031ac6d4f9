#pragma once
// The painted images of world-map squares, one per display square and
// pixels per tile, kept from frame to frame within a byte budget. Entries
// go from least to most recently used; each remembers the use counter of
// its last use. Ageing (once per drawn frame) drops the images not used
// in the last AgeFrames counter values that nothing but the cache holds.
//
// Keyed by (size, square x, square y) in 64 bits: display squares are
// 16-bit, so squares 256 apart keep images of their own.
//
// One for the whole program (instance()); logic thread only, no lock.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace mrth::tarnwick {

class Sprite;

class SquareImageCache {
public:
    static constexpr std::int64_t BudgetBytes = 37748736;  // 36 MiB
    static constexpr std::uint64_t AgeFrames = 5;

    // What the cache did since it was made (clear keeps the counts).
    struct Statistics {
        std::size_t entries = 0;
        std::int64_t bytesHeld = 0;
        std::int64_t remainingBudget = 0;
        std::uint64_t counter = 0;
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        std::uint64_t puts = 0;
        std::uint64_t evicted = 0;  // for the budget
        std::uint64_t agedOut = 0;
    };

    static SquareImageCache& instance();

    // The image, now the most recently used; null when absent.
    [[nodiscard]] std::shared_ptr<const Sprite> get(std::int32_t squareX, std::int32_t squareY,
                                                    std::int32_t size);
    // Replaces an image under the key; then drops the least recently used
    // images while the budget is negative. The cost is width x height x 4.
    void put(std::int32_t squareX, std::int32_t squareY, std::int32_t size,
             std::shared_ptr<const Sprite> image);
    // One frame: the counter goes up; stale images held only here go.
    void age();
    // Every image goes and the budget is whole again; the counter stays.
    void clear();

    [[nodiscard]] std::size_t entries() const { return m_entries.size(); }
    [[nodiscard]] std::int64_t remainingBudget() const { return m_remainingBudget; }
    [[nodiscard]] std::uint64_t counter() const { return m_counter; }
    [[nodiscard]] Statistics statistics() const;
    // Least recently used first.
    template <class Visit>
    void forEachKey(const Visit& visit) const {
        for (const Entry& entry : m_entries) visit(entry.key);
    }

    [[nodiscard]] static constexpr std::uint64_t keyOf(std::int32_t squareX, std::int32_t squareY,
                                                       std::int32_t size) {
        return std::uint64_t{static_cast<std::uint32_t>(size)} << 32 |
               std::uint64_t{static_cast<std::uint16_t>(squareX)} << 16 |
               std::uint64_t{static_cast<std::uint16_t>(squareY)};
    }

private:
    struct Entry {
        std::uint64_t key = 0;
        std::shared_ptr<const Sprite> image;
        std::int64_t cost = 0;
        std::uint64_t stamp = 0;
    };
    using Entries = std::list<Entry>;

    void remove(Entries::iterator entry);

    Entries m_entries;  // front: least recently used
    std::unordered_map<std::uint64_t, Entries::iterator> m_index;
    std::uint64_t m_counter = 0;
    std::int64_t m_remainingBudget = BudgetBytes;
    std::uint64_t m_hits = 0;
    std::uint64_t m_misses = 0;
    std::uint64_t m_puts = 0;
    std::uint64_t m_evicted = 0;
    std::uint64_t m_agedOut = 0;
};

}  // namespace mrth::tarnwick
