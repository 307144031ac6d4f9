/*
 * Links and unlinks nodes in a ring closed by the sentinel, so neither step needs a null test for
 * a neighbour. Pushes end in linkAfter and pops in unlink; ownership moves with the successor
 * handles.
 */
#include "tarnwick/morvith3/scene/SceneNodeQueue.h"

namespace mrth::tarnwick {

SceneNodeQueue::SceneNodeQueue() {
    // The sentinel is not shared: its handle owns nothing.
    m_sentinel.m_nextNode = std::shared_ptr<SceneNode>(std::shared_ptr<SceneNode>(), &m_sentinel);
    m_sentinel.m_previousNode = &m_sentinel;
}

SceneNodeQueue::~SceneNodeQueue() {
    // Nodes still held elsewhere would otherwise point back at the destroyed sentinel and count as
    // queued.
    clear();
}

void SceneNodeQueue::clear() {
    // One node at a time: dropping the first would free a long chain
    // recursively.
    while (!empty()) popFront();
}

std::shared_ptr<SceneNode> SceneNodeQueue::unlink(SceneNode& node) {
    SceneNode* const previous = node.m_previousNode;
    // Taken before the predecessor's handle is overwritten, or the node could be freed while its
    // links are still changing.
    std::shared_ptr<SceneNode> self = std::move(previous->m_nextNode);
    previous->m_nextNode = std::move(node.m_nextNode);
    previous->m_nextNode->m_previousNode = previous;
    node.m_previousNode = nullptr;
    return self;
}

void SceneNodeQueue::linkAfter(SceneNode& previous, std::shared_ptr<SceneNode> node) {
    if (!node) return;
    if (node->isQueued()) {
        if (node.get() == &previous) return;
        // Must precede the read of previous.m_nextNode, as the node may be that very successor.
        node = unlink(*node);
    }
    SceneNode& linked = *node;
    linked.m_nextNode = std::move(previous.m_nextNode);
    linked.m_nextNode->m_previousNode = &linked;
    linked.m_previousNode = &previous;
    previous.m_nextNode = std::move(node);
}

void SceneNodeQueue::pushBack(std::shared_ptr<SceneNode> node) {
    if (!node) return;
    if (node->isQueued()) node = unlink(*node);
    linkAfter(*m_sentinel.m_previousNode, std::move(node));
}

void SceneNodeQueue::pushFront(std::shared_ptr<SceneNode> node) {
    linkAfter(m_sentinel, std::move(node));
}

std::shared_ptr<SceneNode> SceneNodeQueue::popFront() {
    // Without this test the sentinel itself would be unlinked.
    if (empty()) return {};
    return unlink(*m_sentinel.m_nextNode);
}

std::shared_ptr<SceneNode> SceneNodeQueue::popBack() {
    if (empty()) return {};
    return unlink(*m_sentinel.m_previousNode);
}

}  // namespace mrth::tarnwick
