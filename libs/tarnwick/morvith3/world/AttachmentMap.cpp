/*
 * Keeps key and id pairs sorted by key in one index range that at() splits between the inline
 * array and the heap spill. Setting, removing and looking up all go through lowerBound, a binary
 * search that relies on the keys staying sorted and unique.
 */
#include "tarnwick/morvith3/world/AttachmentMap.h"

namespace mrth::tarnwick {

std::size_t AttachmentMap::lowerBound(std::int32_t key) const {
    std::size_t low = 0;
    std::size_t high = m_count;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (at(mid).key < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void AttachmentMap::set(std::int32_t key, std::int32_t id) {
    const std::size_t position = lowerBound(key);
    if (position < m_count && at(position).key == key) {
        at(position).id = id;
        return;
    }
    // The spill must grow before the shift, which writes index m_count: with five entries stored
    // that is m_spill[0].
    if (m_count >= InlineEntries) m_spill.emplace_back();
    for (std::size_t i = m_count; i > position; --i) at(i) = at(i - 1);
    at(position) = Entry{key, id};
    ++m_count;
}

void AttachmentMap::remove(std::int32_t key) {
    const std::size_t position = lowerBound(key);
    if (position >= m_count || at(position).key != key) return;
    for (std::size_t i = position; i + 1 < m_count; ++i) at(i) = at(i + 1);
    --m_count;
    // The count is already lowered, so going from six entries to five drops the spill's last
    // element.
    if (m_count >= InlineEntries) m_spill.pop_back();
}

std::int32_t AttachmentMap::get(std::int32_t key) const {
    const std::size_t position = lowerBound(key);
    return position < m_count && at(position).key == key ? at(position).id : -1;
}

std::vector<std::int32_t> AttachmentMap::ids() const {
    std::vector<std::int32_t> out;
    out.reserve(m_count);
    for (std::size_t i = 0; i < m_count; ++i) out.push_back(at(i).id);
    return out;
}

}  // namespace mrth::tarnwick
