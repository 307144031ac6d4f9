#pragma once
// The client's world-map services: the loading stages, the tick and the
// interface walk reach its Minimap here. Logic thread only.

#include "tarnwick/morvith3/world/WorldMapServices.h"

namespace mrth::tarnwick {

class Client;

class ClientWorldMapServices : public WorldMapServices {
public:
    explicit ClientWorldMapServices(Client& client) : m_client(client) {}

    void createMinimap(std::int32_t scale) override;
    std::int32_t loadMinimapSprites(Archive& sprites, const GraphicsDefaults& defaults) override;
    void initMinimapDots() override;
    void minimapClick(const Component& component, std::int32_t x, std::int32_t y,
                      bool inside) override;
    void renderMinimap(std::int32_t plane) override;

protected:
    Client& m_client;
};

}  // namespace mrth::tarnwick
