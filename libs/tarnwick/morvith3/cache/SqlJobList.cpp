/*
 * Queues jobs in a doubly linked list and keeps the size and the counters in step with every link
 * and unlink. pushBack takes a node, moves the job in, links and counts it; take reverses this and
 * recycles the node. Counters are worked out from the job's own fields, so a queued job's
 * priority, kind and archive must stay unchanged until take, or the counts drift.
 */
#include "tarnwick/morvith3/cache/SqlJobList.h"

#include <new>

#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

SqlJobList::SqlJobList()
    : m_pool(static_cast<Node*>(AllocateAligned(sizeof(Node) * PoolNodes, alignof(Node)))),
      m_poolEnd(m_pool + PoolNodes),
      m_poolNext(m_pool) {}

SqlJobList::~SqlJobList() {
    // Destroys the queued jobs and gives back heap nodes, which freeing the pool block alone would
    // not reach.
    clear();
    AllocatorStack::Free(m_pool);
}

// Reuses freed pool nodes first, then untouched pool slots, then the heap. All three yield raw
// storage, so the Node is constructed here each time.
SqlJobList::Node* SqlJobList::newNode() {
    void* memory = nullptr;
    if (m_free != nullptr) {
        memory = m_free;
        m_free = m_free->next;
    } else if (m_poolNext != m_poolEnd) {
        memory = m_poolNext++;
    } else {
        memory = AllocateAligned(sizeof(Node), alignof(Node));
        ++m_heapNodes;
    }
    return new (memory) Node{};
}

void SqlJobList::freeNode(Node* node) {
    node->~Node();
    // The address tells where a node came from: only pool nodes join the free list.
    if (node >= m_pool && node < m_poolEnd) {
        node->next = m_free;  // the node's storage now only links the free list
        m_free = node;
    } else {
        --m_heapNodes;
        AllocatorStack::Free(node);
    }
}

void SqlJobList::countJob(const SqlCacheJob& job, std::int32_t delta) {
    // A delta of -1 converts to 4294967295, and unsigned wraparound makes the addition a
    // subtraction: 5 becomes 4.
    m_perPriority[level(job.priority)] += static_cast<std::uint32_t>(delta);
    // A job outside these ranges counts by priority and size only.
    if (job.kind >= 1 && job.kind <= 4 && job.archive >= 0 && job.archive < CountedArchives) {
        m_perKind[job.kind][job.archive] += static_cast<std::uint32_t>(delta);
    }
}

void SqlJobList::linkBack(Node* node) {
    node->next = nullptr;
    node->previous = m_tail;
    if (m_tail != nullptr) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
}

void SqlJobList::unlink(Node* node) {
    if (node->previous != nullptr) {
        node->previous->next = node->next;
    } else {
        m_head = node->next;
    }
    if (node->next != nullptr) {
        node->next->previous = node->previous;
    } else {
        m_tail = node->previous;
    }
    node->previous = nullptr;
    node->next = nullptr;
}

void SqlJobList::pushBack(SqlCacheJob job) {
    Node* node = newNode();
    node->job = std::move(job);
    linkBack(node);
    ++m_size;
    countJob(node->job, 1);
}

SqlCacheJob SqlJobList::take(Node* node) {
    unlink(node);
    --m_size;
    countJob(node->job, -1);
    // The job must leave the node before freeNode destroys it.
    SqlCacheJob job = std::move(node->job);
    freeNode(node);
    return job;
}

void SqlJobList::moveToBack(Node* node) {
    if (node == m_tail) return;
    unlink(node);
    linkBack(node);
}

void SqlJobList::takeAllFrom(SqlJobList& other) {
    // Nodes stay with the list whose pool they came from: jobs move, nodes
    // do not, so each pool is only touched under its own list's lock.
    while (Node* node = other.head()) pushBack(other.take(node));
}

void SqlJobList::clear() {
    while (m_head != nullptr) static_cast<void>(take(m_head));
}

std::uint32_t SqlJobList::countMoreUrgentThan(std::int32_t priority) const {
    std::uint32_t count = 0;
    // Priority 2 sums levels 0 and 1; priority 0 gives 0.
    for (std::int32_t p = 0; p < level(priority); ++p) count += m_perPriority[p];
    return count;
}

std::uint32_t SqlJobList::count(std::int32_t kind, std::int32_t archive) const {
    if (kind < 1 || kind > 4 || archive < 0 || archive >= CountedArchives) return 0;
    return m_perKind[kind][archive];
}

}  // namespace mrth::tarnwick
