/*
 * Checks how RenderNode keeps its child list, parent pointers and flag bits in step as nodes are
 * attached, removed, marked and destroyed. Nodes are linked by reference and compared by address,
 * so a parent does not own its children and they outlive it.
 */
#include <gtest/gtest.h>

#include "tarnwick/morvith3/gpu/RenderNode.h"

namespace mrth::tarnwick {
namespace {

TEST(RenderNode, RemovingAChildMovesTheLastIntoItsPlace) {
    RenderNode parent;
    RenderNode a, b, c;
    parent.AddChild(a);
    parent.AddChild(b);
    parent.AddChild(c);
    // The list a, b, c becomes c, b: the last child fills the gap, so removal does not preserve
    // order.
    parent.RemoveChild(a);
    ASSERT_EQ(parent.Children().size(), 2u);
    EXPECT_EQ(parent.Children()[0], &c);
    EXPECT_EQ(parent.Children()[1], &b);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(a.Flags(), RenderNode::DetachedFlags);
    EXPECT_NE(parent.Flags() & RenderNode::HasChildrenFlag, 0);

    parent.RemoveChild(b);
    parent.RemoveChild(c);
    EXPECT_EQ(parent.Flags() & RenderNode::HasChildrenFlag, 0);
}

TEST(RenderNode, DetachingMarksTheWholeSubtreeEvenWhenNotAChild) {
    RenderNode parent, child, grandchild, stranger;
    parent.AddChild(child);
    child.AddChild(grandchild);
    parent.RemoveChild(child);
    EXPECT_EQ(grandchild.Flags() & RenderNode::DetachedFlags, RenderNode::DetachedFlags);
    // Only the link to the removed node is cut; links inside its subtree stay.
    EXPECT_EQ(grandchild.Parent(), &child);

    // Not listed: nothing moves, but the node is still marked.
    parent.AddChild(child);
    parent.RemoveChild(stranger);
    EXPECT_EQ(parent.Children().size(), 1u);
    EXPECT_EQ(stranger.Flags(), RenderNode::DetachedFlags);
}

TEST(RenderNode, MarkTreeReachesOnlyTheNodeAndItsDescendants) {
    RenderNode root, leaf, sibling;
    MarkTree(leaf, 0x02);
    EXPECT_EQ(leaf.Flags(), 0x02);
    EXPECT_EQ(sibling.Flags(), 0);

    root.AddChild(leaf);
    MarkTree(root, 0x01);
    EXPECT_EQ(root.Flags(), RenderNode::HasChildrenFlag | 0x01);
    // Marks accumulate: the earlier 0x02 joined with 0x01 gives 0x03.
    EXPECT_EQ(leaf.Flags(), 0x03);
}

TEST(RenderNode, DestroyingAParentDetachesItsChildren) {
    RenderNode child;
    {
        // The inner scope destroys the parent first, while the child is still alive.
        RenderNode parent;
        parent.AddChild(child);
    }
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_EQ(child.Flags(), RenderNode::DetachedFlags);
}

}  // namespace
}  // namespace mrth::tarnwick
