#pragma once
// A node of the renderer's scene tree: a flag byte, its children and its
// parent. Detaching a node marks it and everything below it as changed, so
// the next upload walks the whole detached subtree again. Nodes are owned
// by whoever made them; the tree only links them.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class RenderNode {
public:
    // Set while the node has children.
    static constexpr std::uint8_t HasChildrenFlag = 0x10;
    // What a detached subtree carries: every changed-state bit.
    static constexpr std::uint8_t DetachedFlags = 0x47;

    RenderNode() = default;
    RenderNode(const RenderNode&) = delete;
    RenderNode& operator=(const RenderNode&) = delete;
    // Detaches every child that still has this node as parent.
    ~RenderNode();

    void AddChild(RenderNode& child);
    // Unlinks child when it is one of this node's children: the last child
    // takes its place (the others keep no order). Whether or not it was
    // found, the child loses its parent and its subtree is marked detached.
    void RemoveChild(RenderNode& child);

    std::uint8_t Flags() const { return m_flags; }
    void SetFlags(std::uint8_t flags) { m_flags = flags; }
    RenderNode* Parent() const { return m_parent; }
    const std::vector<RenderNode*>& Children() const { return m_children; }

private:
    friend void MarkTree(RenderNode& node, std::uint8_t flags);

    std::uint8_t m_flags = 0;
    std::vector<RenderNode*> m_children;
    RenderNode* m_parent = nullptr;
};

// ORs flags into node and, depth first in child order, into every node
// below it.
void MarkTree(RenderNode& node, std::uint8_t flags);

}  // namespace mrth::tarnwick
