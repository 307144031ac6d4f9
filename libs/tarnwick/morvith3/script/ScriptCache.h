#pragma once
// The decoded scripts by 64-bit key (an id, or a trigger key << 16): 128
// entries of cost 1 in 127 fixed buckets, least recently used out first.
// Its nodes come from a block of 128 reserved with it, so a full cache
// replaces entries without calling the heap. A script evicted while a frame
// still runs it lives on through that frame's handle.
//
// No locks: logic thread only.

#include <cstdint>
#include <memory>

#include "core/CostCache.h"
#include "tarnwick/morvith3/script/ClientScript.h"

namespace mrth::tarnwick {

class ScriptCache {
public:
    static constexpr std::int32_t Capacity = 128;
    static constexpr std::uint32_t BucketCount = 127;  // the largest prime not above 129

    ScriptCache();

    // The script under key, made the most recent; empty when absent.
    ClientScriptHandle get(std::int64_t key);
    // Replaces any entry of key, evicts the least recent while more than
    // Capacity are held, stores the script as the most recent.
    ClientScriptHandle put(std::int64_t key, ClientScriptHandle script);
    void clear() { m_store.ClearTable(); }

    std::uint64_t size() const { return m_store.EntryCount(); }
    bool contains(std::int64_t key) const {
        return m_store.Contains(static_cast<std::uint64_t>(key));
    }

private:
    CostCache<const ClientScript> m_store;
};

}  // namespace mrth::tarnwick
