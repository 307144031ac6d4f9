#pragma once
// The decoded scripts by 64-bit key (an id, or a trigger key << 16): 128
// entries of cost 1 in 127 fixed buckets, least recently used out first.
// Its nodes come from a block of 128 reserved with it, so a full cache
// replaces entries without calling the heap. A script evicted while a frame
// still runs it lives on through that frame's handle.
//
// The entries found lately are remembered by key in a few slots beside the
// table (forgotten on every put and clear, the only changes to the table):
// a script asked for again is made the most recent without the table's
// hashing, as the table would (a caller calling its helpers in a loop).
//
// While a run holds it, a script evicted or replaced (or cleared away)
// stays alive until the run releases it: the interpreter refers to the
// scripts it runs by plain pointers, taking no share of each callee.
//
// No locks: logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CostCache.h"
#include "tarnwick/morvith3/script/ClientScript.h"

namespace mrth::tarnwick {

class ScriptCache {
public:
    static constexpr std::int32_t Capacity = 128;
    static constexpr std::uint32_t BucketCount = 127;  // the largest prime not above 129

    ScriptCache();

    // The script under key, made the most recent; empty when absent.
    ClientScriptHandle get(std::int64_t key) {
        const ClientScriptHandle* found = find(key);
        return found != nullptr ? *found : ClientScriptHandle();
    }
    // get() without a copy of the handle: the cache's own, valid until the
    // next put or clear; null when absent.
    const ClientScriptHandle* find(std::int64_t key) {
        const Recent& recent = m_recent[recentSlot(key)];
        if (recent.entry != nullptr && recent.key == key) {
            m_store.Touch(recent.entry);
            return &recent.entry->value;
        }
        return findInTable(key);
    }
    // Replaces any entry of key, evicts the least recent while more than
    // Capacity are held, stores the script as the most recent.
    ClientScriptHandle put(std::int64_t key, ClientScriptHandle script);
    void clear();
    // From hold(true) on, nothing stored leaves memory until hold(false).
    void hold(bool holding);

    std::uint64_t size() const { return m_store.EntryCount(); }
    bool contains(std::int64_t key) const {
        return m_store.Contains(static_cast<std::uint64_t>(key));
    }

private:
    using Store = CostCache<const ClientScript>;
    struct Recent {
        std::int64_t key = 0;
        Store::Entry* entry = nullptr;
    };
    static constexpr std::size_t RecentSlots = 16;
    static std::size_t recentSlot(std::int64_t key) {
        const auto bits = static_cast<std::uint64_t>(key);
        return static_cast<std::size_t>((bits ^ bits >> 16) % RecentSlots);
    }
    const ClientScriptHandle* findInTable(std::int64_t key);

    Store m_store;
    std::array<Recent, RecentSlots> m_recent{};
    bool m_holding = false;
    std::vector<ClientScriptHandle> m_retired;  // what left while held
};

}  // namespace mrth::tarnwick
