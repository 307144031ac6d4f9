/*
 * Finds entries by binary search in a vector sorted by name. Lookup and insertion share the same
 * search, so a new name goes in exactly where a later lookup expects it, and no name is held
 * twice.
 */
#include "console/NamedFunctionMap.h"

#include <algorithm>

namespace mrth {
namespace {

// std::string_view compares as unsigned bytes (char_traits<char>::compare
// is memcmp), which is the map's order.
auto LowerBound(const std::vector<NamedFunctionMap::Entry>& entries, std::string_view name) {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const NamedFunctionMap::Entry& entry, std::string_view key) {
                                return std::string_view(entry.name) < key;
                            });
}

}  // namespace

NamedFunctionMap::Entry& NamedFunctionMap::FindOrInsert(std::string_view name) {
    const auto found = LowerBound(m_entries, name);
    const auto index = static_cast<std::size_t>(found - m_entries.begin());
    // The search gives the first name not less than the key, which may be a longer or later one,
    // hence the equality test. The index serves because found is a const iterator and the caller
    // needs a mutable entry.
    if (found != m_entries.end() && found->name == name) return m_entries[index];
    return *m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index),
                             Entry{std::string(name), {}});
}

const NamedFunctionMap::Entry* NamedFunctionMap::Find(std::string_view name) const {
    const auto found = LowerBound(m_entries, name);
    return found != m_entries.end() && found->name == name ? &*found : nullptr;
}

}  // namespace mrth
