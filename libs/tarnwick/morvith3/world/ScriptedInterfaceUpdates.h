#pragma once
// The client's interface updates: the on-load listeners of an opened
// interface run through the script VM; the other updates stay the seam's
// until their parts are built.

#include <cstdint>

#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

class ScriptedInterfaceUpdates : public InterfaceUpdates {
public:
    explicit ScriptedInterfaceUpdates(Client& client) : m_client(client) {}
    void runInterfaceOnLoadScripts(std::int32_t interfaceId) override {
        m_client.runInterfaceOnLoadScripts(interfaceId);
    }

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
