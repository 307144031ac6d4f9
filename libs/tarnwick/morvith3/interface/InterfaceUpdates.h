#pragma once
// What opening and closing sub-interfaces set off in parts built later: the
// redraw mark of a component, the layout of a host's children, the on-load
// listeners of an interface and the tree listeners of the root interface.
// The bodies here are that seam: they do nothing.

#include <cstdint>

namespace mrth::tarnwick {

class Component;

class InterfaceUpdates {
public:
    virtual ~InterfaceUpdates() = default;

    // The component is drawn again in the next frame.
    virtual void markForRedraw(const Component&) {}
    // Lays out the children of the host, resize events not queued; this
    // lays an interface opened inside it out too.
    virtual void layoutChildren(const Component& /*host*/) {}
    // Runs the onLoad listeners of every component of the interface.
    virtual void runInterfaceOnLoadScripts(std::int32_t /*interfaceId*/) {}
    // Runs the listeners of the kind on every component of the tree.
    virtual void fireTreeListeners(std::int32_t /*rootInterface*/, std::int32_t /*kind*/) {}
};

}  // namespace mrth::tarnwick
