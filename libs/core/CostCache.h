#pragma once
// The entry store of the least-recently-used caches (definitions, cache
// groups, item icons): a chained hash table of shared values by key, a
// recency list and an optional cost budget. Keys are 64-bit numbers unless
// the cache names its own key type and the bucket function that goes with it. Nodes come first from
// a block reserved with the cache (then its free list), so a cache that stays within that block
// never calls the heap for its nodes.
//
// No locks: the owning cache serialises access.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"

namespace mrth {

class CostCacheTestAccess;

// The bucket of a numeric key: the key as an unsigned 64-bit number, modulo
// the bucket count.
struct ModuloBucket {
    std::uint32_t operator()(std::uint64_t key, std::uint32_t bucketCount) const {
        return static_cast<std::uint32_t>(key % bucketCount);
    }
};

// Key needs == and copying; BucketOf maps (key, bucket count) to a bucket
// below the count.
template <class T, class Key = std::uint64_t, class BucketOf = ModuloBucket>
class CostCache {
public:
    // Fixed keeps the bucket count given at construction; Rehash grows the
    // table (prime counts, at least doubling) once it holds more entries
    // than buckets.
    enum class Growth { Fixed, Rehash };

    struct Links {
        Links* newer;  // towards the most recent end
        Links* older;  // towards the least recent end
    };
    // One cached value. The fields are the cache's; a handle stays valid
    // until the entry leaves the cache.
    struct Entry : Links {
        Key key;
        std::shared_ptr<T> value;
        std::int32_t cost;
        Entry* chain;
    };

    // budget 0: costs are not counted and nothing is evicted for them.
    CostCache(std::int32_t budget, std::uint32_t reservedNodes, std::uint32_t bucketCount,
              Growth growth);
    ~CostCache();
    CostCache(const CostCache&) = delete;
    CostCache& operator=(const CostCache&) = delete;

    // The value under key, made the most recent; empty when absent.
    std::shared_ptr<T> Find(const Key& key);
    // Find without the handle: the entry, made the most recent, or null.
    Entry* FindEntry(const Key& key) {
        Node* node = FindNode(key);
        if (node != nullptr) Touch(node);
        return node;
    }
    // Makes a live entry the most recent.
    void Touch(Entry* entry) {
        if (m_recency.older == entry) return;
        Unlink(entry);
        LinkMostRecent(entry);
    }
    bool Contains(const Key& key) const { return FindNode(key) != nullptr; }

    // Replaces any entry under key; with a budget, charges cost and evicts
    // from the least recent end while the budget is overdrawn (never the new
    // entry); then links the entry as the most recent. Returns the stored value.
    const std::shared_ptr<T>& Insert(Key key, std::shared_ptr<T> value, std::int32_t cost);

    // Takes the entry under key out; false when absent.
    bool Remove(const Key& key);

    // Every entry out, the budget back in full, the bucket array released.
    void Clear();

    // Takes an entry out: refunds its cost (with a budget) and removes it
    // with every node of the same key directly after it in its chain.
    void EvictEntry(Entry* entry);
    // The least recently used entry, or null.
    Entry* LeastRecent() const;
    const Key& KeyOf(const Entry* entry) const;

    // Every entry out (values released, nodes back to the reserve or the
    // heap), the budget back in full; the bucket array stays.
    void ClearTable();
    // ClearTable, then the bucket array released; one inline bucket remains.
    void ClearAndRelease();

    std::uint64_t EntryCount() const { return m_entryCount; }
    std::int32_t Budget() const { return m_budget; }
    std::int32_t Remaining() const { return m_remaining; }
    std::uint32_t BucketCount() const { return m_bucketCount; }

private:
    friend class CostCacheTestAccess;
    using Node = Entry;

    std::uint32_t BucketIndex(const Key& key) const { return BucketOf{}(key, m_bucketCount); }
    Node* FindNode(const Key& key) const;
    Node* TakeNode();
    void FreeNode(Node* node);
    bool InReserve(const void* address) const;
    void LinkMostRecent(Node* node);
    static void Unlink(Node* node);
    void LinkIntoBucket(Node* node);
    void GrowIfNeeded();
    void SetBuckets(Node** buckets, std::uint32_t count);
    void ReleaseBuckets();
    static std::uint32_t NextPrime(std::uint64_t atLeast);

    std::int32_t m_budget;
    std::int32_t m_remaining;
    Node** m_buckets;
    std::uint32_t m_bucketCount;
    std::uint64_t m_entryCount = 0;
    Node* m_singleBucket[1] = {nullptr};  // the table before and after release
    std::uint32_t m_configuredBuckets;
    Growth m_growth;
    Links m_recency;  // sentinel: newer is the least recent, older the most recent
    // The node reserve: one block, handed out in order, then through the free list.
    Node* m_reserve = nullptr;
    Node* m_reserveNext = nullptr;
    Node* m_reserveEnd = nullptr;
    Node* m_freeList = nullptr;
};

template <class T, class Key, class BucketOf>
CostCache<T, Key, BucketOf>::CostCache(std::int32_t budget, std::uint32_t reservedNodes,
                                       std::uint32_t bucketCount, Growth growth)
    : m_budget(budget),
      m_remaining(budget),
      m_buckets(m_singleBucket),
      m_bucketCount(1),
      m_configuredBuckets(bucketCount == 0 ? 1 : bucketCount),
      m_growth(growth) {
    m_recency.newer = &m_recency;
    m_recency.older = &m_recency;
    if (reservedNodes != 0) {
        m_reserve =
            static_cast<Node*>(AllocateAligned(sizeof(Node) * reservedNodes, alignof(Node)));
        m_reserveNext = m_reserve;
        m_reserveEnd = m_reserve + reservedNodes;
    }
    GrowIfNeeded();
}

template <class T, class Key, class BucketOf>
CostCache<T, Key, BucketOf>::~CostCache() {
    ClearTable();
    ReleaseBuckets();
    AllocatorStack::Free(m_reserve);
}

template <class T, class Key, class BucketOf>
typename CostCache<T, Key, BucketOf>::Node* CostCache<T, Key, BucketOf>::FindNode(
    const Key& key) const {
    for (Node* node = m_buckets[BucketIndex(key)]; node != nullptr; node = node->chain) {
        if (node->key == key) return node;
    }
    return nullptr;
}

template <class T, class Key, class BucketOf>
std::shared_ptr<T> CostCache<T, Key, BucketOf>::Find(const Key& key) {
    Node* node = FindNode(key);
    if (node == nullptr) return nullptr;
    Unlink(node);
    LinkMostRecent(node);
    return node->value;
}

template <class T, class Key, class BucketOf>
const std::shared_ptr<T>& CostCache<T, Key, BucketOf>::Insert(Key key, std::shared_ptr<T> value,
                                                              std::int32_t cost) {
    Remove(key);
    if (m_budget != 0) {
        m_remaining -= cost;
        // Charged before the node exists, so a full cache reuses its victim's node.
        while (m_remaining < 0 && LeastRecent() != nullptr) EvictEntry(LeastRecent());
    }
    GrowIfNeeded();
    Node* node = TakeNode();
    node->key = std::move(key);
    node->value = std::move(value);
    node->cost = cost;
    LinkIntoBucket(node);
    LinkMostRecent(node);
    ++m_entryCount;
    return node->value;
}

template <class T, class Key, class BucketOf>
bool CostCache<T, Key, BucketOf>::Remove(const Key& key) {
    Node* node = FindNode(key);
    if (node == nullptr) return false;
    EvictEntry(node);
    return true;
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::EvictEntry(Entry* entry) {
    // A copy: the entry's own node is freed while the chain is walked.
    const Key key = entry->key;
    Node** link = &m_buckets[BucketIndex(key)];
    while (*link != nullptr && (*link)->key != key) link = &(*link)->chain;
    if (*link == nullptr) {
        // Not in the table (cannot happen for a live entry): only leave the list.
        if (m_budget != 0) m_remaining += entry->cost;
        Unlink(entry);
        return;
    }
    // Every node of the key leaves both the chain and the recency list, so
    // none is left linked once freed.
    while (*link != nullptr && (*link)->key == key) {
        Node* node = *link;
        *link = node->chain;
        if (m_budget != 0) m_remaining += node->cost;
        Unlink(node);
        FreeNode(node);
        --m_entryCount;
    }
}

template <class T, class Key, class BucketOf>
typename CostCache<T, Key, BucketOf>::Entry* CostCache<T, Key, BucketOf>::LeastRecent() const {
    Links* oldest = m_recency.newer;
    return oldest == &m_recency ? nullptr : static_cast<Entry*>(oldest);
}

template <class T, class Key, class BucketOf>
const Key& CostCache<T, Key, BucketOf>::KeyOf(const Entry* entry) const {
    return entry->key;
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::ClearTable() {
    for (std::uint32_t i = 0; i < m_bucketCount; ++i) {
        Node* node = m_buckets[i];
        m_buckets[i] = nullptr;
        while (node != nullptr) {
            Node* next = node->chain;
            FreeNode(node);
            node = next;
        }
    }
    m_entryCount = 0;
    m_remaining = m_budget;
    m_recency.newer = &m_recency;
    m_recency.older = &m_recency;
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::ClearAndRelease() {
    ClearTable();
    ReleaseBuckets();
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::Clear() {
    ClearAndRelease();
}

template <class T, class Key, class BucketOf>
bool CostCache<T, Key, BucketOf>::InReserve(const void* address) const {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return at >= reinterpret_cast<std::uintptr_t>(m_reserve) &&
           at < reinterpret_cast<std::uintptr_t>(m_reserveEnd);
}

template <class T, class Key, class BucketOf>
typename CostCache<T, Key, BucketOf>::Node* CostCache<T, Key, BucketOf>::TakeNode() {
    void* memory = nullptr;
    if (m_freeList != nullptr) {
        memory = m_freeList;
        m_freeList = *static_cast<Node**>(memory);
    } else if (m_reserveNext != m_reserveEnd) {
        memory = m_reserveNext++;
    } else {
        memory = AllocateAligned(sizeof(Node), alignof(Node));
    }
    return new (memory) Node{};
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::FreeNode(Node* node) {
    node->value.reset();
    node->~Node();
    if (InReserve(node)) {
        *reinterpret_cast<Node**>(node) = m_freeList;
        m_freeList = node;
    } else {
        AllocatorStack::Free(node);
    }
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::LinkMostRecent(Node* node) {
    node->older = m_recency.older;
    node->newer = &m_recency;
    m_recency.older->newer = node;
    m_recency.older = node;
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::Unlink(Node* node) {
    node->older->newer = node->newer;
    node->newer->older = node->older;
    node->newer = node;
    node->older = node;
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::LinkIntoBucket(Node* node) {
    Node*& head = m_buckets[BucketIndex(node->key)];
    node->chain = head;
    head = node;
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::GrowIfNeeded() {
    std::uint32_t wanted = 0;
    if (m_buckets == m_singleBucket && m_configuredBuckets > 1) {
        wanted = m_configuredBuckets;
    }
    if (m_growth == Growth::Rehash && m_entryCount + 1 > m_bucketCount) {
        wanted =
            NextPrime(std::max<std::uint64_t>(std::uint64_t{m_bucketCount} * 2, m_entryCount + 1));
    }
    if (wanted <= m_bucketCount) return;
    auto* buckets = static_cast<Node**>(AllocateAligned(sizeof(Node*) * wanted, 16));
    for (std::uint32_t i = 0; i < wanted; ++i) buckets[i] = nullptr;
    Node** const old = m_buckets;
    const std::uint32_t oldCount = m_bucketCount;
    m_buckets = buckets;
    m_bucketCount = wanted;
    // Relinked oldest first, so equal keys keep their chain order.
    for (std::uint32_t i = 0; i < oldCount; ++i) {
        Node* reversed = nullptr;
        for (Node* node = old[i]; node != nullptr;) {
            Node* next = node->chain;
            node->chain = reversed;
            reversed = node;
            node = next;
        }
        while (reversed != nullptr) {
            Node* next = reversed->chain;
            LinkIntoBucket(reversed);
            reversed = next;
        }
    }
    if (old != m_singleBucket) AllocatorStack::Free(old);
}

template <class T, class Key, class BucketOf>
void CostCache<T, Key, BucketOf>::ReleaseBuckets() {
    if (m_buckets != m_singleBucket) AllocatorStack::Free(m_buckets);
    // Pointer and count change together: the next insert finds a valid table.
    m_singleBucket[0] = nullptr;
    m_buckets = m_singleBucket;
    m_bucketCount = 1;
}

template <class T, class Key, class BucketOf>
std::uint32_t CostCache<T, Key, BucketOf>::NextPrime(std::uint64_t atLeast) {
    for (std::uint64_t candidate = atLeast < 2 ? 2 : atLeast;; ++candidate) {
        bool prime = true;
        for (std::uint64_t divisor = 2; divisor * divisor <= candidate; ++divisor) {
            if (candidate % divisor == 0) {
                prime = false;
                break;
            }
        }
        if (prime) return static_cast<std::uint32_t>(candidate);
    }
}

}  // namespace mrth
