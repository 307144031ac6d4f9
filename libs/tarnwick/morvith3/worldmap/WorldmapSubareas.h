#pragma once
// The four kinds of world-map sub-area, by type byte:
//   0 a rectangle of squares, 1 one square,
//   2 a rectangle of zones inside one square, 3 one zone.
// Every field is read from one unsigned byte (zones, planes) or two
// (squares), so each holds 0..65535. Bodies, after the two plane bytes:
//   0: srcMinSquareX, srcMinSquareY, srcMaxSquareX, srcMaxSquareY,
//      dispMinSquareX, dispMinSquareY, dispMaxSquareX, dispMaxSquareY (2 each)
//   1: srcSquareX, srcSquareY, dispSquareX, dispSquareY (2 each)
//   2: srcSquareX (2), srcMinZoneX, srcMaxZoneX, srcSquareY (2), srcMinZoneY,
//      srcMaxZoneY, then the same six for the display side
//   3: srcSquareX (2), srcZoneX, srcSquareY (2), srcZoneY, then the same
//      four for the display side

#include <cstdint>
#include <optional>

#include "tarnwick/morvith3/worldmap/WorldmapSubarea.h"

namespace mrth::tarnwick {

class WorldmapSubareaSquareRange final : public WorldmapSubarea {
public:
    static constexpr std::int32_t Type = 0;

    std::int32_t getType() const override { return Type; }
    void expandBounds(WorldmapAreaMetadata& area) const override;
    void decode(Buffer& buffer) override;

    std::int32_t m_srcMinSquareX = 0;
    std::int32_t m_srcMinSquareY = 0;
    std::int32_t m_srcMaxSquareX = 0;
    std::int32_t m_srcMaxSquareY = 0;
    std::int32_t m_dispMinSquareX = 0;
    std::int32_t m_dispMinSquareY = 0;
    std::int32_t m_dispMaxSquareX = 0;
    std::int32_t m_dispMaxSquareY = 0;

private:
    TileRect sourceTiles() const override;
    TileRect displayTiles() const override;
};

class WorldmapSubareaSquare final : public WorldmapSubarea {
public:
    static constexpr std::int32_t Type = 1;

    std::int32_t getType() const override { return Type; }
    void expandBounds(WorldmapAreaMetadata& area) const override;
    void decode(Buffer& buffer) override;

    std::int32_t m_srcSquareX = 0;
    std::int32_t m_srcSquareY = 0;
    std::int32_t m_dispSquareX = 0;
    std::int32_t m_dispSquareY = 0;

private:
    TileRect sourceTiles() const override;
    TileRect displayTiles() const override;
};

class WorldmapSubareaZoneRange final : public WorldmapSubarea {
public:
    static constexpr std::int32_t Type = 2;

    std::int32_t getType() const override { return Type; }
    void expandBounds(WorldmapAreaMetadata& area) const override;
    void decode(Buffer& buffer) override;

    std::int32_t m_srcSquareX = 0;
    std::int32_t m_srcMinZoneX = 0;
    std::int32_t m_srcMaxZoneX = 0;
    std::int32_t m_srcSquareY = 0;
    std::int32_t m_srcMinZoneY = 0;
    std::int32_t m_srcMaxZoneY = 0;
    std::int32_t m_dispSquareX = 0;
    std::int32_t m_dispMinZoneX = 0;
    std::int32_t m_dispMaxZoneX = 0;
    std::int32_t m_dispSquareY = 0;
    std::int32_t m_dispMinZoneY = 0;
    std::int32_t m_dispMaxZoneY = 0;

private:
    TileRect sourceTiles() const override;
    TileRect displayTiles() const override;
};

class WorldmapSubareaZone final : public WorldmapSubarea {
public:
    static constexpr std::int32_t Type = 3;

    std::int32_t getType() const override { return Type; }
    void expandBounds(WorldmapAreaMetadata& area) const override;
    void decode(Buffer& buffer) override;

    std::int32_t m_srcSquareX = 0;
    std::int32_t m_srcZoneX = 0;
    std::int32_t m_srcSquareY = 0;
    std::int32_t m_srcZoneY = 0;
    std::int32_t m_dispSquareX = 0;
    std::int32_t m_dispZoneX = 0;
    std::int32_t m_dispSquareY = 0;
    std::int32_t m_dispZoneY = 0;

private:
    TileRect sourceTiles() const override;
    TileRect displayTiles() const override;
};

}  // namespace mrth::tarnwick
