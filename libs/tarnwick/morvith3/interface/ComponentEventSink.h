#pragma once
// What the text fields and the keyboard focus ask of the client: queue a
// component's listener list as a script event, and draw a component again.

#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/interface/ComponentListeners.h"

namespace mrth::tarnwick {

class ComponentEventSink {
public:
    // Queues the list for the component; an empty list queues nothing.
    virtual void queueListener(const ComponentHandle& component, const ListenerList& list) = 0;
    virtual void invalidateComponent(const Component& component) = 0;

protected:
    ~ComponentEventSink() = default;
};

// Makes the field's two callbacks queue its onTextChange and
// onSelectionChange for the component. They hold it weakly, so a released
// component is not kept alive by its own field.
void installTextFieldCallbacks(const ComponentHandle& component, ComponentEventSink& sink);

}  // namespace mrth::tarnwick
