#pragma once
// What the component ops (100-2999) need of the client beyond the lookups
// of ScriptHost: the slot table, parents, redraw and layout, the event
// queue, object definitions, the dialog continue, the keyboard focus and
// the web context. A host without a client answers with the null services:
// nothing exists, nothing is recorded.
//
// Logic thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"

namespace mrth::tarnwick {

class ComponentEventSink;
class HttpRequest;
class TextInputFocus;
class TextTemplate;

// Starts the download of a web message's image (WebMessage::ImageFetcher).
using WebImageFetcher = std::function<std::unique_ptr<HttpRequest>(const std::string& address)>;

class ScriptComponentServices {
public:
    virtual ~ScriptComponentServices() = default;

    // The component with this packed id, or the empty handle.
    virtual const ComponentHandle& getComponent(std::int32_t) { return emptyComponentHandle(); }
    // The root component of a live slot-table entry, else the empty handle.
    virtual const ComponentHandle& slotRoot(std::int32_t) { return emptyComponentHandle(); }
    virtual ComponentHandle getComponentParent(const ComponentHandle&) { return {}; }

    // Marks the component to be drawn again.
    virtual void invalidateComponent(const Component&) {}
    virtual void layoutComponent(const ComponentHandle&) {}
    // Scrolls a component that is not a text field, clamped to its scroll
    // size, and marks it for redraw (op 1100).
    virtual void setComponentScroll(const ComponentHandle&, std::int32_t, std::int32_t) {}
    // Lays out a layer's children (its list, dynamic children, open interface).
    virtual void layoutChildren(const Component&) {}
    // A sprite component that hosts a slot-table entry lets it go.
    virtual void releaseHostedSlot(const ComponentHandle&) {}

    // Where a new text field's callbacks queue their listeners; null: none.
    virtual ComponentEventSink* eventSink() { return nullptr; }
    // The interface script-event queue: runs after the current run.
    virtual void queueScriptEvent(ScriptEvent) {}

    // The local player's appearance hash, -1 without a player.
    virtual std::int32_t localAppearanceHash() { return -1; }
    // Sends the continue packet for the component and makes it the dialog
    // waiting for the server.
    virtual void continueDialog(const ComponentHandle&) {}
    virtual TextInputFocus* textInputFocus() { return nullptr; }
    // Expands the account marker of web-message addresses; null: none.
    virtual const TextTemplate* webTextTemplate() { return nullptr; }
    // How a message given as text fetches its images; empty: the default
    // requests.
    virtual WebImageFetcher webImageFetcher() { return {}; }

    // True when a sub-interface is open in the component with this id.
    virtual bool isSubInterfaceOpen(std::int32_t) { return false; }
    virtual std::int32_t rootInterface() { return -1; }
    // The server's flags for the component when it set some, else its own.
    virtual std::int32_t componentFlags(const Component& component) { return component.flags; }
};

class NullScriptComponentServices final : public ScriptComponentServices {};

}  // namespace mrth::tarnwick
