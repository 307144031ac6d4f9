#pragma once
// A composite-map entry for one 8 x 8-tile zone: the source zone of a
// world square copied onto a zone of a target square. Its tile arrays are
// a whole square's, of which only the target zone is filled.
//
// Composite-map entry: type 1 (1), minPlane (1), planeCount (1),
// sourceSquareX, sourceSquareY (2 each), sourceZoneX, sourceZoneY (1 each),
// targetSquareX, targetSquareY (2 each), targetZoneX, targetZoneY (1 each),
// groupId, fileId (smart ids; 0x7FFF in two bytes stays 32767). A target
// zone past 7 would fall outside the square: such an entry is refused.
//
// Tile file: type 1 (1), target square x, y, target zone x, y (1 each),
// then 8 x 8 tile records (MapSquareData.h) for the target zone's tiles,
// x outer, y inner.

#include <cstdint>

#include "tarnwick/morvith3/worldmap/MapSquareData.h"

namespace mrth::tarnwick {

class MapZoneData final : public MapSquareData {
public:
    static constexpr std::int32_t ZoneSide = 8;
    static constexpr std::int32_t ZonesPerSide = SquareSide / ZoneSide;

    void unpack(Buffer& buffer, ErrorStatus& status) override;
    void unpackArea(Buffer& buffer, ErrorStatus& status) override;
    std::int32_t getZoneX() const override { return m_sourceZoneX; }
    std::int32_t getZoneY() const override { return m_sourceZoneY; }

    std::int32_t getTargetZoneX() const { return m_targetZoneX; }
    std::int32_t getTargetZoneY() const { return m_targetZoneY; }

private:
    std::int32_t m_sourceZoneX = 0;
    std::int32_t m_sourceZoneY = 0;
    std::int32_t m_targetZoneX = 0;
    std::int32_t m_targetZoneY = 0;
};

}  // namespace mrth::tarnwick
