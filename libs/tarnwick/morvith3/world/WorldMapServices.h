#pragma once
// What the loading stages call of the world map and the minimap.
//
// The bodies here are the seam until the world-map library exists: they do
// nothing, report the minimap's sprites ready and no world map.

#include <cstdint>

namespace mrth::tarnwick {

class Archive;
struct GraphicsDefaults;

class WorldMapServices {
public:
    // The sprites the minimap loads beside the graphics defaults' seven.
    static constexpr std::int32_t MinimapSpriteCount = 4;

    virtual ~WorldMapServices() = default;

    // Creates the minimap object; Minimap::setScale (scale).
    virtual void createMinimap(std::int32_t) {}
    // Minimap::loadSprites → the number of its sprites ready.
    virtual std::int32_t loadMinimapSprites(Archive&, const GraphicsDefaults&) {
        return MinimapSpriteCount;
    }
    // Minimap::initDots.
    virtual void initMinimapDots() {}
    virtual bool hasWorldMap() const { return false; }
    // WorldMap over the world map, geography and ground archives, with the
    // client's text fonts.
    virtual void createWorldMap(Archive&, Archive&, Archive&) {}

    // The interface walk's calls, canvas pixels: a click on the minimap
    // component at (x, y) (Minimap::handleClick), the world map's pointer
    // over its box (WorldMap::processMouse), its element entries and its
    // drag (WorldMap::addMenuEntries, WorldMap::handleDrag).
    virtual void minimapClick(std::int32_t /*x*/, std::int32_t /*y*/, bool /*inside*/) {}
    virtual void worldMapMouse(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*width*/,
                               std::int32_t /*height*/, bool /*inside*/) {}
    virtual void addWorldMapMenuEntries() {}
    virtual void worldMapDrag(bool /*pressedNow*/, bool /*held*/) {}
    // A chosen world-map element option (menu opcodes 1008-1012) with the
    // element id and its packed world and display coordinates
    // (WorldMap::triggerElementOp).
    virtual void triggerElementOp(std::int32_t /*opcode*/, std::int32_t /*elementId*/,
                                  std::int32_t /*worldCoord*/, std::int32_t /*displayCoord*/) {}
    // Minimap::render: the minimap is built again for the plane.
    virtual void renderMinimap(std::int32_t /*plane*/) {}
};

}  // namespace mrth::tarnwick
