#pragma once
// A FIFO of main-thread tasks, safe to fill from any thread. Four nodes live
// inside the queue, so a queue that rarely holds more needs no allocation;
// further nodes come from the heap once and are kept for reuse (up to
// MaxSpareNodes), so a frame's burst of tasks allocates nothing after the
// first.

#include <cstddef>
#include <mutex>

#include "platform/MainThreadTask.h"

namespace mrth {

class MainThreadTaskQueue {
public:
    static constexpr std::size_t InnerNodeCount = 4;
    static constexpr std::size_t MaxSpareNodes = 1024;

    MainThreadTaskQueue();
    // Tasks still queued are destroyed without running.
    ~MainThreadTaskQueue();
    MainThreadTaskQueue(const MainThreadTaskQueue&) = delete;
    MainThreadTaskQueue& operator=(const MainThreadTaskQueue&) = delete;

    // Appends a task; any thread.
    void Push(MainThreadTask task);

    // Moves the oldest task into out; false when the queue is empty.
    bool Pop(MainThreadTask& out);

    // Runs tasks until the queue is empty, tasks queued meanwhile included.
    // The lock is held only while a node is taken, never while a task runs,
    // so a task may queue further tasks.
    void Drain(Application& application);

    // Destroys every queued task without running it.
    void Clear();

    bool IsEmpty() const;

private:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        MainThreadTask task;
        bool inner = false;
    };

    void Link(Node* node);
    Node* Unlink();  // the head, or null; caller holds m_mutex

    mutable std::mutex m_mutex;
    Node m_inner[InnerNodeCount];
    Node* m_freeInner = nullptr;  // singly linked through next
    Node* m_spare = nullptr;      // heap nodes kept for reuse, linked the same way
    std::size_t m_spareCount = 0;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};

}  // namespace mrth
