#pragma once
// The client's answer to the world-change hooks on the script side: a zone
// change names the location, ground item or tile its trigger script reads
// through the script VM, and runs that script. The other hooks keep the
// seam's bodies until their code lands.
//
// Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/world/WorldChangeServices.h"

namespace mrth::tarnwick {

class Client;

class ClientWorldChanges final : public WorldChangeServices {
public:
    explicit ClientWorldChanges(Client& client) : m_client(client) {}

    void setScriptActiveLocation(const LocRef& location) override;
    void setScriptActiveGroundItem(std::int32_t coord,
                                   const std::shared_ptr<GroundItem>& item) override;
    void setScriptActiveCoord(std::int32_t coord) override;
    void runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) override;

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
