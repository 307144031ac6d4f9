#pragma once
// Name hash → id, as a vector of pairs sorted by hash: lookups are binary
// searches. Where several entries share a hash, the one listed last wins.

#include <cstdint>
#include <utility>
#include <vector>

namespace mrth::tarnwick {

class NameIndex {
public:
    using Entry = std::pair<std::uint32_t, std::uint32_t>;  // (hash, id)

    // Builds the index from entries in listing order.
    void assign(std::vector<Entry> entriesInListingOrder);
    void clear() { m_entries.clear(); }

    // The id of hash, or -1.
    [[nodiscard]] std::int32_t find(std::uint32_t hash) const;

    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

}  // namespace mrth::tarnwick
