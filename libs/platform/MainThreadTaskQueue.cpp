/*
 * Moves tasks through nodes that circulate between a doubly linked queue and two free lists. Push
 * takes a free node, or a heap one when both lists are empty, and links it at the tail; Pop
 * unlinks the head, moves its task out and recycles the node. Drain and Clear both loop over Pop.
 */
#include "platform/MainThreadTaskQueue.h"

#include <utility>

namespace mrth {

MainThreadTaskQueue::MainThreadTaskQueue() {
    for (Node& node : m_inner) {
        node.inner = true;
        node.next = m_freeInner;
        m_freeInner = &node;
    }
}

MainThreadTaskQueue::~MainThreadTaskQueue() {
    // Returns queued nodes to the free lists first, so the loop below finds the remaining heap
    // nodes in m_spare; inner nodes are members and must not be deleted.
    Clear();
    while (m_spare != nullptr) {
        Node* const node = m_spare;
        m_spare = node->next;
        delete node;
    }
}

void MainThreadTaskQueue::Push(MainThreadTask task) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A reference to the chosen list's head, so that advancing it below takes the node off
        // that list.
        Node*& free = m_freeInner != nullptr ? m_freeInner : m_spare;
        if (free != nullptr) {
            Node* node = free;
            free = node->next;
            if (!node->inner) --m_spareCount;
            node->task = std::move(task);
            Link(node);
            return;
        }
    }
    // Allocate outside the lock; producers should not wait on the heap.
    Node* node = new Node;
    node->task = std::move(task);
    std::lock_guard<std::mutex> guard(m_mutex);
    Link(node);
}

bool MainThreadTaskQueue::Pop(MainThreadTask& out) {
    Node* heapNode = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Node* node = Unlink();
        if (node == nullptr) return false;
        out = std::move(node->task);
        if (node->inner) {
            node->next = m_freeInner;
            m_freeInner = node;
        } else if (m_spareCount < MaxSpareNodes) {
            node->next = m_spare;
            m_spare = node;
            ++m_spareCount;
        } else {
            heapNode = node;
        }
    }
    // Null unless the spare list was full; freeing here keeps heap work outside the lock.
    delete heapNode;
    return true;
}

void MainThreadTaskQueue::Drain(Application& application) {
    for (;;) {
        MainThreadTask task;
        if (!Pop(task)) return;
        task(application);
    }
}

void MainThreadTaskQueue::Clear() {
    // Destroy outside the lock: a task's captured state may queue or lock.
    for (;;) {
        MainThreadTask task;
        if (!Pop(task)) return;
    }
}

bool MainThreadTaskQueue::IsEmpty() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_head == nullptr;
}

void MainThreadTaskQueue::Link(Node* node) {
    node->next = nullptr;
    node->previous = m_tail;
    if (m_tail != nullptr) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
}

MainThreadTaskQueue::Node* MainThreadTaskQueue::Unlink() {
    Node* node = m_head;
    if (node == nullptr) return nullptr;
    m_head = node->next;
    if (m_head != nullptr) {
        m_head->previous = nullptr;
    } else {
        // The last node has left: a stale tail would make the next Link write into a recycled
        // node.
        m_tail = nullptr;
    }
    node->next = nullptr;
    node->previous = nullptr;
    return node;
}

}  // namespace mrth
