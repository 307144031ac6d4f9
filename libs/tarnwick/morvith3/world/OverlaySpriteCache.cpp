/*
 * Pairs a list in order of use with a map from key to list node, which must change together, so
 * that a lookup or an eviction needs no scan.
 */
#include "tarnwick/morvith3/world/OverlaySpriteCache.h"

#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

std::shared_ptr<const Sprite> OverlaySpriteCache::get(std::int32_t group, std::int32_t index) {
    const std::int64_t key = keyOf(group, index);
    if (const auto found = m_index.find(key); found != m_index.end()) {
        // Splicing moves the node without invalidating iterators, so the map entry stays right.
        m_order.splice(m_order.begin(), m_order, found->second);
        found->second->lastUse = m_cycle;
        return found->second->sprite;
    }
    std::shared_ptr<const Sprite> sprite = m_loader ? m_loader(group, index) : nullptr;
    if (!sprite) return nullptr;
    if (m_order.size() >= Capacity) {
        // A sprite held elsewhere lives on through its own pointer.
        m_index.erase(m_order.back().key);
        m_order.pop_back();
    }
    m_order.push_front(Entry{key, sprite, m_cycle});
    m_index[key] = m_order.begin();
    return sprite;
}

void OverlaySpriteCache::expire() {
    ++m_cycle;
    auto it = m_order.end();
    while (it != m_order.begin()) {
        --it;
        if (m_cycle - it->lastUse < KeepCycles) return;
        // Still drawn from elsewhere: kept until nothing holds it.
        if (it->sprite.use_count() != 1) continue;
        m_index.erase(it->key);
        // erase returns the older neighbour, already visited, so the next step goes on to a newer
        // entry.
        it = m_order.erase(it);
    }
}

void OverlaySpriteCache::clear() {
    m_index.clear();
    m_order.clear();
}

}  // namespace mrth::tarnwick
