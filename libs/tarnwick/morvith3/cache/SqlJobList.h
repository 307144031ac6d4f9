#pragma once
// A job list of the disk store: doubly linked, with its nodes taken from a
// fixed pool made with the list and from the heap once the pool is used up,
// and counters by priority and by kind and archive. No lock: the store
// guards each list with its own mutex.

#include <cstdint>
#include <utility>

#include "tarnwick/morvith3/cache/SqlCacheJob.h"

namespace mrth::tarnwick {

class SqlJobList {
public:
    static constexpr std::uint32_t PoolNodes = 9999;
    static constexpr std::int32_t PriorityLevels = 4;
    static constexpr std::int32_t CountedArchives = 63;

    struct Node {
        SqlCacheJob job;
        Node* previous = nullptr;
        Node* next = nullptr;
    };

    SqlJobList();
    ~SqlJobList();
    SqlJobList(const SqlJobList&) = delete;
    SqlJobList& operator=(const SqlJobList&) = delete;

    void pushBack(SqlCacheJob job);
    // Unlinks the node and gives back its job.
    [[nodiscard]] SqlCacheJob take(Node* node);
    void moveToBack(Node* node);
    // Every job of other appended in order; other ends empty.
    void takeAllFrom(SqlJobList& other);
    void clear();

    [[nodiscard]] Node* head() const { return m_head; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] std::uint32_t size() const { return m_size; }
    // Jobs of a priority level (0 to 3; other priorities count as the
    // nearest level).
    [[nodiscard]] std::uint32_t countAtPriority(std::int32_t priority) const {
        return m_perPriority[level(priority)];
    }
    // Jobs of priorities more urgent than priority.
    [[nodiscard]] std::uint32_t countMoreUrgentThan(std::int32_t priority) const;
    [[nodiscard]] std::uint32_t count(std::int32_t kind, std::int32_t archive) const;
    // Nodes in use that came from the heap.
    [[nodiscard]] std::uint32_t heapNodes() const { return m_heapNodes; }

    // A stable sort by less (a merge sort over the links).
    template <class Less>
    void stableSort(Less less);

private:
    static std::int32_t level(std::int32_t priority) {
        return priority < 0 ? 0 : priority >= PriorityLevels ? PriorityLevels - 1 : priority;
    }
    Node* newNode();
    void freeNode(Node* node);
    void countJob(const SqlCacheJob& job, std::int32_t delta);
    void unlink(Node* node);
    void linkBack(Node* node);
    template <class Less>
    static Node* mergeSort(Node* list, std::uint32_t length, Less& less);

    Node* m_pool;
    Node* m_poolEnd;
    Node* m_poolNext;
    Node* m_free = nullptr;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_heapNodes = 0;
    std::uint32_t m_perPriority[PriorityLevels] = {};
    std::uint32_t m_perKind[5][CountedArchives] = {};
};

template <class Less>
SqlJobList::Node* SqlJobList::mergeSort(Node* list, std::uint32_t length, Less& less) {
    if (length < 2) {
        if (list != nullptr) list->next = nullptr;
        return list;
    }
    const std::uint32_t half = length / 2;
    Node* second = list;
    for (std::uint32_t i = 0; i < half; ++i) second = second->next;
    Node* a = mergeSort(list, half, less);
    Node* b = mergeSort(second, length - half, less);
    Node head;
    Node* tail = &head;
    while (a != nullptr && b != nullptr) {
        // Take from b only when it is strictly less: equals keep their order.
        if (less(b->job, a->job)) {
            tail->next = b;
            b = b->next;
        } else {
            tail->next = a;
            a = a->next;
        }
        tail = tail->next;
    }
    tail->next = a != nullptr ? a : b;
    return head.next;
}

template <class Less>
void SqlJobList::stableSort(Less less) {
    if (m_size < 2) return;
    // mergeSort cuts each half by its length, so the old links beyond a
    // half are never followed.
    m_head = mergeSort(m_head, m_size, less);
    Node* previous = nullptr;
    for (Node* node = m_head; node != nullptr; node = node->next) {
        node->previous = previous;
        previous = node;
    }
    m_tail = previous;
}

}  // namespace mrth::tarnwick
