#pragma once
// The least-recently-used cache in front of each definition type (and of the
// models, sprites and fonts built for definitions): every entry costs 1, so
// the capacity is a number of entries. The bucket count is fixed at
// construction and never rehashed, and the nodes of a full cache come from a
// block of capacity nodes reserved with it, so a cache at its capacity
// replaces entries without calling the heap. Capacity 0 is unbounded:
// nothing is charged and nothing is evicted.
//
// An object leaves the cache by eviction, replacement or clear; a caller
// that still holds it keeps a valid object.
//
// No locks: logic thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "core/CostCache.h"

namespace mrth::tarnwick {

// The key of a definition id: the id sign-extended, so -1 has all bits set.
constexpr std::uint64_t definitionKey(std::int32_t id) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(id));
}

// The 32-bit FNV-1 hash (multiply, then XOR) of the bytes up to the first
// 0 byte, as the caches with text keys bucket them.
constexpr std::uint32_t fnv1Hash(std::string_view bytes) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const char c : bytes) {
        if (c == '\0') break;
        hash *= 16777619u;
        hash ^= static_cast<std::uint8_t>(c);
    }
    return hash;
}

template <class T, class Key = std::uint64_t, class BucketOf = ModuloBucket>
class DefCache {
public:
    using Store = CostCache<T, Key, BucketOf>;

    DefCache(std::uint32_t capacity, std::uint32_t bucketCount)
        : m_capacity(capacity < MaxCapacity ? capacity : MaxCapacity),
          m_store(static_cast<std::int32_t>(m_capacity), m_capacity, bucketCount,
                  Store::Growth::Fixed) {}

    // The stored object, made the most recent; empty when the key is absent.
    std::shared_ptr<T> find(const Key& key) { return m_store.Find(key); }
    // Replaces any entry of the key (its cost refunded first), evicts the
    // least recent entries while the capacity is overdrawn, then stores the
    // object as the most recent. Returns the stored pointer.
    const std::shared_ptr<T>& insert(std::shared_ptr<T> object, Key key) {
        return m_store.Insert(std::move(key), std::move(object), 1);
    }
    // Drops the key's entry, if any.
    void erase(const Key& key) { (void)m_store.Remove(key); }
    // Releases every entry; the buckets and the node block stay.
    void clear() { m_store.ClearTable(); }

    std::uint32_t capacity() const { return m_capacity; }
    std::int32_t remaining() const { return m_store.Remaining(); }
    std::uint64_t size() const { return m_store.EntryCount(); }
    std::uint32_t bucketCount() const { return m_store.BucketCount(); }
    bool contains(const Key& key) const { return m_store.Contains(key); }

private:
    static constexpr std::uint32_t MaxCapacity =
        static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

    std::uint32_t m_capacity;
    Store m_store;
};

// The cached object of id, else the one load() makes, cached; an empty
// result is not cached, so the next call loads again.
template <class T, class Load>
std::shared_ptr<T> cachedOrLoaded(DefCache<T>& cache, std::int32_t id, Load load) {
    const std::uint64_t key = definitionKey(id);
    if (std::shared_ptr<T> found = cache.find(key)) return found;
    std::shared_ptr<T> loaded = load();
    if (!loaded) return nullptr;
    return cache.insert(std::move(loaded), key);
}

}  // namespace mrth::tarnwick
