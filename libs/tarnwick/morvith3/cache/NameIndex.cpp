#include "tarnwick/morvith3/cache/NameIndex.h"

#include <algorithm>

namespace mrth::tarnwick {

void NameIndex::assign(std::vector<Entry> entries) {
    // A stable sort keeps equal hashes in listing order; the last of each run
    // is the one to keep.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && entries[kept - 1].first == entries[i].first) {
            entries[kept - 1] = entries[i];
        } else {
            entries[kept++] = entries[i];
        }
    }
    entries.resize(kept);
    entries.shrink_to_fit();
    m_entries = std::move(entries);
}

std::int32_t NameIndex::find(std::uint32_t hash) const {
    const auto it =
        std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                         [](const Entry& entry, std::uint32_t h) { return entry.first < h; });
    if (it == m_entries.end() || it->first != hash) return -1;
    return static_cast<std::int32_t>(it->second);
}

}  // namespace mrth::tarnwick
