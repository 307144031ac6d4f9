/*
 * Runs component ops against services that write down what they are asked to do and perform no
 * layout or drawing. A test makes components, runs script text with chosen active slots, then
 * compares the log and the queued events. The services are also the event sink, so a text field's
 * callbacks land in the same log as the ops' requests, in one order. The log starts afresh with
 * each runOn, but the event list does not.
 */
#pragma once
// The component-op tests' rig: the script rig with recording component
// services (redraws, layouts, queued events, the continue, slot roots).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/interface/ComponentEventSink.h"
#include "tarnwick/morvith3/script/ScriptComponentServices.h"

namespace mrth::test {

class RecordingComponentServices final : public tarnwick::ScriptComponentServices,
                                         public tarnwick::ComponentEventSink {
public:
    // Hands out a reference into the map, or to the shared empty handle, so a caller must not keep
    // it past the erasing of that entry.
    const tarnwick::ComponentHandle& slotRoot(std::int32_t index) override {
        const auto found = slotRoots.find(index);
        return found == slotRoots.end() ? tarnwick::emptyComponentHandle() : found->second;
    }
    tarnwick::ComponentHandle getComponentParent(const tarnwick::ComponentHandle& c) override {
        // For a detached child parentId is a slot index, such as 3, and not a packed component id,
        // so it is looked up among the slot roots. The handle c must not be null.
        if (c->detached) return slotRoot(c->parentId);
        // Checks count first, because operator[] would leave an empty entry behind for an unknown
        // parent.
        return parents.count(c->parentId) != 0 ? parents[c->parentId] : nullptr;
    }
    void invalidateComponent(const tarnwick::Component& c) override { note("redraw", c); }
    void layoutComponent(const tarnwick::ComponentHandle& c) override { note("layout", *c); }
    void setComponentScroll(const tarnwick::ComponentHandle& c, std::int32_t x,
                            std::int32_t y) override {
        note("scroll " + std::to_string(x) + " " + std::to_string(y), *c);
    }
    void layoutChildren(const tarnwick::Component& c) override { note("children", c); }
    void releaseHostedSlot(const tarnwick::ComponentHandle& c) override { note("release", *c); }
    tarnwick::ComponentEventSink* eventSink() override { return this; }
    void queueScriptEvent(tarnwick::ScriptEvent event) override {
        events.push_back(std::move(event));
    }
    std::int32_t localAppearanceHash() override { return 777; }
    void continueDialog(const tarnwick::ComponentHandle& c) override { note("continue", *c); }
    // One host at a time can count as open: the one a test puts in openHost.
    bool isSubInterfaceOpen(std::int32_t id) override { return id == openHost; }
    std::int32_t rootInterface() override { return 42; }
    const tarnwick::TextTemplate* webTextTemplate() override { return textTemplate; }

    // ComponentEventSink: what a created text field's callbacks queue.
    void queueListener(const tarnwick::ComponentHandle& c,
                       const tarnwick::ListenerList& list) override {
        // The first value stands for the whole list in the log, so tests give each listener a
        // different int. An empty list leaves no line.
        if (!list.empty()) note("listener " + std::to_string(list[0].intValue), *c);
    }

    void note(const std::string& what, const tarnwick::Component& c) {
        // Writes the request, the packed id and the child index. Component (7 << 16) | 2 gives
        // "redraw 458754/-1", where -1 marks a component that is not a dynamic child.
        log.push_back(what + " " + std::to_string(c.id) + "/" + std::to_string(c.childIndex));
    }

    std::map<std::int32_t, tarnwick::ComponentHandle> slotRoots;
    std::map<std::int32_t, tarnwick::ComponentHandle> parents;
    std::vector<tarnwick::ScriptEvent> events;
    std::vector<std::string> log;
    std::int32_t openHost = -1;
    const tarnwick::TextTemplate* textTemplate = nullptr;
};

class ComponentOpsRig : public ScriptRig {
public:
    // The host is given the address of this rig's own member, so it must not be used after the rig
    // is gone.
    ComponentOpsRig() { host.componentOps = &components; }

    // A loaded component of this packed id, found by id and as a parent.
    tarnwick::ComponentHandle make(std::int32_t id, std::int32_t type = 0) {
        auto c = std::make_shared<tarnwick::Component>(id);
        c->type = type;
        // Both maps share the one object: the host's serves look-ups by id, the services' serves
        // look-ups of a parent. A second make with the same id replaces the first in both.
        host.componentsById[id] = c;
        components.parents[id] = c;
        return c;
    }
    // Runs text (a return is added) with slot 0 (and slot 1) filled.
    void runOn(const std::string& text, tarnwick::ComponentHandle slot0 = nullptr,
               tarnwick::ComponentHandle slot1 = nullptr) {
        // Both slots are overwritten, with null by default, so nothing selected in an earlier run
        // leaks into this one.
        vm.activeComponents = {std::move(slot0), std::move(slot1)};
        // Clearing comes before the run, so the log still holds this run's lines when runOn
        // returns.
        components.log.clear();
        runText(text + "\nreturn");
    }

    RecordingComponentServices components;
};

}  // namespace mrth::test
