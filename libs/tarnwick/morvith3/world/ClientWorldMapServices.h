/*
 * Declares the adapter through which code that knows only the WorldMapServices interface drives
 * the client's two maps. Client is merely forward-declared, so including this header does not pull
 * in the whole client.
 */
#pragma once
// The client's world-map services: the loading stages, the interface walk
// and the menu reach its Minimap and its WorldMap here. Logic thread only.

#include "tarnwick/morvith3/world/WorldMapServices.h"

namespace mrth::tarnwick {

class Client;

// Left open to derivation: the overrides stay virtual and the client reference is protected, so a
// subclass can replace single services and still reach the client.
class ClientWorldMapServices : public WorldMapServices {
public:
    explicit ClientWorldMapServices(Client& client) : m_client(client) {}

    void createMinimap(std::int32_t scale) override;
    std::int32_t loadMinimapSprites(Archive& sprites, const GraphicsDefaults& defaults) override;
    void initMinimapDots() override;
    void minimapClick(const Component& component, std::int32_t x, std::int32_t y,
                      bool inside) override;
    void renderMinimap(std::int32_t plane) override;
    bool hasWorldMap() const override;
    void createWorldMap(Archive& worldMap, Archive& geography, Archive& ground) override;
    void worldMapMouse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       bool inside) override;
    void addWorldMapMenuEntries(std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height) override;
    void worldMapDrag(bool pressedNow, bool held) override;
    void triggerElementOp(std::int32_t opcode, std::int32_t elementId, std::int32_t worldCoord,
                          std::int32_t displayCoord) override;

protected:
    // Not owned. The client has to outlive this object, and a reference cannot be pointed at
    // another client later.
    Client& m_client;
};

}  // namespace mrth::tarnwick
