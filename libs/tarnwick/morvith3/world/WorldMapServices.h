#pragma once
// What the loading stages, the interface walk and the menu call of the
// world map and the minimap. The client's own implementation
// (ClientWorldMapServices) drives its Minimap and its WorldMap; tests put
// recording fakes in its place.

#include <cstdint>

namespace mrth::tarnwick {

class Archive;
class Component;
struct GraphicsDefaults;

class WorldMapServices {
public:
    // The sprite sets the minimap loads beside the graphics defaults' seven.
    static constexpr std::int32_t MinimapSpriteCount = 4;

    virtual ~WorldMapServices() = default;

    // Minimap::setScale (scale).
    virtual void createMinimap(std::int32_t scale) = 0;
    // Minimap::loadSprites → how many of its sets were there before.
    virtual std::int32_t loadMinimapSprites(Archive& sprites, const GraphicsDefaults& defaults) = 0;
    // Minimap::initDots with font 0, then the hint arrow untrimmed.
    virtual void initMinimapDots() = 0;
    // The interface walk's click on a minimap component at (x, y), canvas
    // pixels (Minimap::handleClick).
    virtual void minimapClick(const Component& component, std::int32_t x, std::int32_t y,
                              bool inside) = 0;
    // Minimap::render: the minimap is built again for the plane.
    virtual void renderMinimap(std::int32_t plane) = 0;

    // Whether the world map has been initialised.
    virtual bool hasWorldMap() const = 0;
    // WorldMap::init over the world map, geography and ground archives,
    // with the client's text font, its font table and the map scenes.
    virtual void createWorldMap(Archive& worldMap, Archive& geography, Archive& ground) = 0;
    // The world map's pointer over the component at (x, y) of the size
    // (WorldMap::processMouse), its element entries and its drag
    // (WorldMap::addMenuEntries, WorldMap::handleDrag); the pointer is the
    // gesture handler's.
    virtual void worldMapMouse(std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, bool inside) = 0;
    virtual void addWorldMapMenuEntries(std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height) = 0;
    virtual void worldMapDrag(bool pressedNow, bool held) = 0;
    // A chosen world-map element option (menu opcodes 1008-1012) with the
    // element id and its packed world and display coordinates
    // (WorldMap::triggerElementOp).
    virtual void triggerElementOp(std::int32_t opcode, std::int32_t elementId,
                                  std::int32_t worldCoord, std::int32_t displayCoord) = 0;
};

}  // namespace mrth::tarnwick
