#pragma once
// A first-in first-out list in which a node occurs at most once: pushing a
// queued node moves it. The scene's draw queue of tiles and the texture
// provider's recency queue are both made of these nodes.
//
// Circular with a sentinel the queue owns: each node owns its successor
// (the last one holds a non-owning handle to the sentinel) and points back
// at its predecessor; a node whose previous pointer is empty is in no
// queue. One thread at a time.

#include <memory>

namespace mrth::tarnwick {

class SceneNode {
public:
    SceneNode() = default;
    virtual ~SceneNode() = default;
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    [[nodiscard]] bool isQueued() const { return m_previousNode != nullptr; }

private:
    friend class SceneNodeQueue;
    std::shared_ptr<SceneNode> m_nextNode;
    SceneNode* m_previousNode = nullptr;
};

class SceneNodeQueue {
public:
    SceneNodeQueue();
    ~SceneNodeQueue();
    SceneNodeQueue(const SceneNodeQueue&) = delete;
    SceneNodeQueue& operator=(const SceneNodeQueue&) = delete;

    // Unlinks the node when it is queued, then links it at the back.
    void pushBack(std::shared_ptr<SceneNode> node);
    // Unlinks the node when it is queued, then links it at the front.
    void pushFront(std::shared_ptr<SceneNode> node);
    // Empty when only the sentinel is left.
    std::shared_ptr<SceneNode> popFront();
    std::shared_ptr<SceneNode> popBack();
    [[nodiscard]] bool empty() const { return m_sentinel.m_nextNode.get() == &m_sentinel; }
    [[nodiscard]] bool atFront(const SceneNode& node) const {
        return m_sentinel.m_nextNode.get() == &node;
    }
    // Unlinks every node, front to back.
    void clear();

private:
    // Takes a queued node out of whatever queue holds it; returns the
    // owning handle its predecessor held.
    static std::shared_ptr<SceneNode> unlink(SceneNode& node);
    void linkAfter(SceneNode& previous, std::shared_ptr<SceneNode> node);

    SceneNode m_sentinel;
};

}  // namespace mrth::tarnwick
