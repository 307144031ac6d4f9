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
    return m_store.Insert(static_cast<std::uint64_t>(key),
                          std::const_pointer_cast<const ClientScript>(std::move(script)), 1);
}

}  // namespace mrth::tarnwick
