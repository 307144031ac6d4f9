#include "tarnwick/morvith3/gpu/RenderNode.h"

#include <algorithm>

namespace mrth::tarnwick {

RenderNode::~RenderNode() {
    // Every listed child has this node as parent (AddChild keeps it so).
    while (!m_children.empty()) RemoveChild(*m_children.back());
    m_flags = 0;
    // A node that dies while still linked leaves no dangling child pointer.
    if (m_parent != nullptr) m_parent->RemoveChild(*this);
}

void RenderNode::AddChild(RenderNode& child) {
    if (child.m_parent == this) return;
    if (child.m_parent != nullptr) child.m_parent->RemoveChild(child);
    m_children.push_back(&child);
    child.m_parent = this;
    m_flags |= HasChildrenFlag;
}

void RenderNode::RemoveChild(RenderNode& child) {
    const auto found = std::find(m_children.begin(), m_children.end(), &child);
    if (found != m_children.end()) {
        *found = m_children.back();
        m_children.pop_back();
        child.m_flags |= DetachedFlags;
        if (m_children.empty()) m_flags &= static_cast<std::uint8_t>(~HasChildrenFlag);
    }
    child.m_parent = nullptr;
    MarkTree(child, DetachedFlags);
}

void MarkTree(RenderNode& node, std::uint8_t flags) {
    node.m_flags |= flags;
    for (RenderNode* const child : node.m_children) MarkTree(*child, flags);
}

}  // namespace mrth::tarnwick
