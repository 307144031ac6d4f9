#include "tarnwick/morvith3/script/ScriptCache.h"

#include <utility>

namespace mrth::tarnwick {

ScriptCache::ScriptCache()
    : m_store(Capacity, Capacity, BucketCount, CostCache<const ClientScript>::Growth::Fixed) {}

ClientScriptHandle ScriptCache::get(std::int64_t key) {
    return m_store.Find(static_cast<std::uint64_t>(key));
}

ClientScriptHandle ScriptCache::put(std::int64_t key, ClientScriptHandle script) {
    return m_store.Insert(static_cast<std::uint64_t>(key),
                          std::const_pointer_cast<const ClientScript>(std::move(script)), 1);
}

}  // namespace mrth::tarnwick
