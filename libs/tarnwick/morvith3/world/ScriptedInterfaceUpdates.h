#pragma once
// The client's interface updates: the on-load listeners of an opened
// interface and the tree listeners run through the script VM, a host's
// children are laid out and components marked for redraw.

#include <cstdint>

#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

class ScriptedInterfaceUpdates : public InterfaceUpdates {
public:
    explicit ScriptedInterfaceUpdates(Client& client) : m_client(client) {}
    // What lies in the host: its interface's components under it, its
    // dynamic children and the interface opened in it.
    void layoutChildren(const Component& host) override;
    void runInterfaceOnLoadScripts(std::int32_t interfaceId) override {
        m_client.runInterfaceOnLoadScripts(interfaceId);
    }
    void markForRedraw(const Component& component) override;
    void fireTreeListeners(std::int32_t rootInterface, std::int32_t kind) override {
        m_client.runTreeListeners(rootInterface, kind);
    }

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
