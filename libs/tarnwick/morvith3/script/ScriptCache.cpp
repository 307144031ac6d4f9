#include "tarnwick/morvith3/script/ScriptCache.h"

#include <utility>

namespace mrth::tarnwick {

ScriptCache::ScriptCache() : m_store(Capacity, Capacity, BucketCount, Store::Growth::Fixed) {}

const ClientScriptHandle* ScriptCache::findInTable(std::int64_t key) {
    Store::Entry* entry = m_store.FindEntry(static_cast<std::uint64_t>(key));
    if (entry == nullptr) return nullptr;
    m_recent[recentSlot(key)] = {key, entry};
    return &entry->value;
}

ClientScriptHandle ScriptCache::put(std::int64_t key, ClientScriptHandle script) {
    // An eviction or a replacement frees entries the slots may name.
    m_recent.fill({});
    if (m_holding) {
        // The one entry the insert takes out: the key's own, else the least
        // recent of a full cache (every entry costs 1).
        if (Store::Entry* replaced = m_store.FindEntry(static_cast<std::uint64_t>(key))) {
            m_retired.push_back(replaced->value);
        } else if (m_store.EntryCount() >= static_cast<std::uint64_t>(Capacity)) {
            if (Store::Entry* oldest = m_store.LeastRecent()) m_retired.push_back(oldest->value);
        }
    }
    return m_store.Insert(static_cast<std::uint64_t>(key),
                          std::const_pointer_cast<const ClientScript>(std::move(script)), 1);
}

void ScriptCache::clear() {
    m_recent.fill({});
    if (m_holding) {
        // Oldest to newest along the recency list.
        Store::Entry* entry = m_store.LeastRecent();
        for (std::uint64_t n = m_store.EntryCount(); n > 0 && entry != nullptr; --n) {
            m_retired.push_back(entry->value);
            entry = static_cast<Store::Entry*>(entry->newer);
        }
    }
    m_store.ClearTable();
}

void ScriptCache::hold(bool holding) {
    m_holding = holding;
    if (!holding) m_retired.clear();
}

}  // namespace mrth::tarnwick
