#pragma once
// Turns components' raw geometry into positions and sizes relative to
// their parent's content area, from a list of roots down through layers,
// dynamic children, interfaces opened in components and slot-table
// components hosted by sprites. Fractions have 14 bits; products wrap as
// 32-bit and shift arithmetically; halves truncate toward zero.
//
// One ComponentLayout is one walk: it remembers the interfaces and slots on
// the current descent, so a tree that contains itself ends. A dynamic child
// lays out only its own children (it carries its parent's id, so its
// siblings would otherwise be walked again), and the descent stops at
// MaxDepth. Logic thread only.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::tarnwick {

class Component;

// What a layout needs from the client.
class LayoutHost {
public:
    virtual ~LayoutHost() = default;
    virtual std::int32_t layoutCanvasWidth() const = 0;
    virtual std::int32_t layoutCanvasHeight() const = 0;
    // The interface's component list once it is in memory; null while it
    // is still coming.
    virtual const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) = 0;
    // The interface open in the component of id, -1 for none.
    virtual std::int32_t interfaceOpenIn(std::int32_t componentId) const = 0;
    // The root component of a live slot, else empty.
    virtual ComponentHandle liveSlotRoot(std::int32_t slot) const = 0;
    // What a component with a parent is laid out against; empty for none.
    virtual ComponentHandle layoutParentOf(const ComponentHandle& component) = 0;
    virtual void setGameViewComponent(const ComponentHandle& component) = 0;
    // Queues the component's onResize listeners as a script event.
    virtual void queueResizeEvent(const ComponentHandle& component) = 0;
};

class ComponentLayout {
public:
    static constexpr std::int32_t MaxDepth = 32;
    static constexpr std::int32_t GameViewContentType = 1337;

    explicit ComponentLayout(LayoutHost& host) : m_host(host) {}

    // Width, then height, from their modes against the parent's size; may
    // queue onResize when queueResize is set and the size changed (or
    // force is set).
    void computeComponentSize(const ComponentHandle& handle, std::int32_t parentWidth,
                              std::int32_t parentHeight, bool queueResize, bool force);
    // From the modes and the computed size; run after the size.
    static void computeComponentPosition(Component& component, std::int32_t parentWidth,
                                         std::int32_t parentHeight);
    // One component against its parent (the canvas without one); not its
    // children.
    void layoutComponent(const ComponentHandle& handle);
    // The components of list whose parent is parentId, and what lies in them.
    void layoutList(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                    std::int32_t width, std::int32_t height, bool queueResize, bool force);
    // What lies inside component: the components of list (null: none) whose
    // parent it is, its dynamic children and the interface opened in it.
    void layoutChildren(const std::vector<ComponentHandle>* list, const Component& component,
                        bool queueResize);
    // Fits a slot's root component into the sprite that hosts it.
    void layoutHostedSlot(const ComponentHandle& root, const Component& host, bool queueResize);
    // Nothing while the interface is still coming.
    void layoutInterfaceRoots(std::int32_t id, std::int32_t width, std::int32_t height,
                              bool queueResize, bool force);
    // Scroll clamped to [0, scroll size - size]; children are not moved.
    static void setComponentScroll(Component& component, std::int32_t scrollX,
                                   std::int32_t scrollY);

private:
    static bool contains(const std::vector<std::int32_t>& ids, std::int32_t id);

    LayoutHost& m_host;
    std::int32_t m_depth = 0;
    std::vector<std::int32_t> m_interfaces;  // on the current descent
    std::vector<std::int32_t> m_slots;
};

}  // namespace mrth::tarnwick
