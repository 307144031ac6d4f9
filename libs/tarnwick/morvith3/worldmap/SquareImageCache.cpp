/*
 * Keeps images in a list ordered by last use, with a hash map from key to list position for
 * lookups. get() moves a hit to the back, while put() and age() drop images from the front. List,
 * map and remaining budget must change together, which remove() does for one entry.
 */
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"

#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

SquareImageCache& SquareImageCache::instance() {
    static SquareImageCache cache;
    return cache;
}

std::shared_ptr<const Sprite> SquareImageCache::get(std::int32_t squareX, std::int32_t squareY,
                                                    std::int32_t size) {
    const auto found = m_index.find(keyOf(squareX, squareY, size));
    if (found == m_index.end()) {
        ++m_misses;
        return nullptr;
    }
    ++m_hits;
    // Splicing leaves the iterator in m_index valid. The move and the new stamp belong together:
    // they keep the list in stamp order, which age() relies on.
    m_entries.splice(m_entries.end(), m_entries, found->second);
    found->second->stamp = m_counter;
    return found->second->image;
}

void SquareImageCache::put(std::int32_t squareX, std::int32_t squareY, std::int32_t size,
                           std::shared_ptr<const Sprite> image) {
    if (!image) return;
    const std::uint64_t key = keyOf(squareX, squareY, size);
    if (const auto found = m_index.find(key); found != m_index.end()) remove(found->second);
    const std::int64_t cost = std::int64_t{image->m_width} * image->m_height * 4;
    // Charged before it is listed, so the new image cannot evict itself; one larger than the whole
    // budget empties the cache and is still stored. A 512 x 512 image costs 1048576 bytes: 36 fit
    // exactly, and a 37th evicts one.
    m_remainingBudget -= cost;
    while (m_remainingBudget < 0 && !m_entries.empty()) {
        remove(m_entries.begin());
        ++m_evicted;
    }
    m_entries.push_back({key, std::move(image), cost, m_counter});
    m_index[key] = std::prev(m_entries.end());
    ++m_puts;
}

void SquareImageCache::age() {
    ++m_counter;
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        // The first fresh entry ends the walk, as those behind it are no older. An image stamped
        // at 10 stays at 14 and may go at 15.
        if (m_counter - entry->stamp < AgeFrames) break;
        const auto next = std::next(entry);
        // Someone still drawing from it keeps it.
        if (entry->image.use_count() == 1) {
            remove(entry);
            ++m_agedOut;
        }
        entry = next;
    }
}

void SquareImageCache::clear() {
    m_entries.clear();
    m_index.clear();
    m_remainingBudget = BudgetBytes;
}

SquareImageCache::Statistics SquareImageCache::statistics() const {
    Statistics out;
    out.entries = m_entries.size();
    out.remainingBudget = m_remainingBudget;
    for (const Entry& entry : m_entries) out.bytesHeld += entry.cost;
    out.counter = m_counter;
    out.hits = m_hits;
    out.misses = m_misses;
    out.puts = m_puts;
    out.evicted = m_evicted;
    out.agedOut = m_agedOut;
    return out;
}

void SquareImageCache::remove(Entries::iterator entry) {
    m_remainingBudget += entry->cost;
    m_index.erase(entry->key);
    // Last, because the cost and the key are read from the entry this destroys.
    m_entries.erase(entry);
}

}  // namespace mrth::tarnwick
