#pragma once
// The component graphics caches: least recently used out first, every
// entry of cost 1, a fixed prime bucket count and a node pool of the
// capacity allocated with the cache. Integer keys bucket by value, text
// keys by their FNV-1 hash; a hit compares the whole key, so two texts of
// one hash never share an entry. Logic thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "tarnwick/morvith3/config/DefCache.h"

namespace mrth::tarnwick {

struct Fnv1Bucket {
    std::uint32_t operator()(const std::string& key, std::uint32_t bucketCount) const {
        return fnv1Hash(key) % bucketCount;
    }
};

template <class T, class Key = std::uint64_t, class BucketOf = ModuloBucket>
class LruCache : public DefCache<T, Key, BucketOf> {
public:
    using DefCache<T, Key, BucketOf>::DefCache;

    // Replaces an entry of the key, evicts the least recent while over
    // capacity, stores the value as the most recent.
    const std::shared_ptr<T>& put(Key key, std::shared_ptr<T> value) {
        return this->insert(std::move(value), std::move(key));
    }
    // Drops the key's entry, its cost given back.
    void remove(const Key& key) { this->erase(key); }
};

template <class T>
using TextLruCache = LruCache<T, std::string, Fnv1Bucket>;

}  // namespace mrth::tarnwick
