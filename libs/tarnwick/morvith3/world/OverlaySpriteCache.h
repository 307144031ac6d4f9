#pragma once
// Sprites the entity overlays draw (NPC head icons), by (group << 8) |
// index: the least recently used goes first when full, and once a logged-in
// cycle the ones unused for 500 cycles that nothing else holds are dropped.
// A sprite that does not load is not kept. Logic thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>

namespace mrth::tarnwick {

class Sprite;

class OverlaySpriteCache {
public:
    static constexpr std::size_t Capacity = 64;
    // An entry used within this many cycles stays.
    static constexpr std::int64_t KeepCycles = 500;
    using Loader =
        std::function<std::shared_ptr<const Sprite>(std::int32_t group, std::int32_t index)>;

    std::shared_ptr<const Sprite> get(std::int32_t group, std::int32_t index);
    void setLoader(Loader loader) { m_loader = std::move(loader); }
    // One cycle on; walks from the least recent entry and stops at the
    // first one used within KeepCycles.
    void expire();
    void clear();
    std::size_t size() const { return m_order.size(); }
    bool contains(std::int32_t group, std::int32_t index) const {
        return m_index.contains(keyOf(group, index));
    }

private:
    struct Entry {
        std::int64_t key = 0;
        std::shared_ptr<const Sprite> sprite;
        std::int64_t lastUse = 0;
    };
    static std::int64_t keyOf(std::int32_t group, std::int32_t index) {
        return std::int64_t{group} << 8 | (index & 0xFF);
    }

    Loader m_loader;
    std::int64_t m_cycle = 0;
    // Most recent first.
    std::list<Entry> m_order;
    std::unordered_map<std::int64_t, std::list<Entry>::iterator> m_index;
};

}  // namespace mrth::tarnwick
