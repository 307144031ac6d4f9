/*
 * Decodes the two records that place one zone on a target square. unpack reads the composite-map
 * entry and stores source, target and ids; unpackArea then reads the tile file, checks its header
 * against that stored target and fills the zone's tiles. So unpack has to run first on the same
 * object. Both report failure through the ErrorStatus and undo nothing they have already stored.
 */
#include "tarnwick/morvith3/worldmap/MapZoneData.h"

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t ZoneTileFileType = 1;

// The two-byte 0x7FFF keeps its value here, where a square's reads -1.
std::int32_t readZoneSmartId(Buffer& buffer) {
    const std::int32_t value = buffer.readSmartInt();
    return value == -1 ? 0x7FFF : value;
}

}  // namespace

void MapZoneData::unpack(Buffer& buffer, ErrorStatus& status) {
    // The type byte is tested before any member is written, so an entry of another type leaves the
    // object unchanged.
    if (buffer.readUnsignedByte() != ZoneTileFileType) {
        status.Fail("MapZoneData.unpack - composite map entry is not for a zone!");
        return;
    }
    unpackPlanesAndSource(buffer);
    m_sourceZoneX = buffer.readUnsignedByte();
    m_sourceZoneY = buffer.readUnsignedByte();
    m_targetSquareX = buffer.readUnsignedShort();
    m_targetSquareY = buffer.readUnsignedShort();
    m_targetZoneX = buffer.readUnsignedByte();
    m_targetZoneY = buffer.readUnsignedByte();
    m_groupId = readZoneSmartId(buffer);
    m_fileId = readZoneSmartId(buffer);
    // One test after the last read covers all the reads above, and it comes first because a
    // truncated entry's zone values mean nothing. The members keep what was read even when the
    // entry is refused.
    if (buffer.hasOverrun()) {
        status.Fail("MapZoneData.unpack - composite map entry is truncated!");
    } else if (m_targetZoneX >= ZonesPerSide || m_targetZoneY >= ZonesPerSide) {
        status.Fail(
            "MapZoneData.unpack - composite map entry's target zone is outside its square!");
    }
}

void MapZoneData::unpackArea(Buffer& buffer, ErrorStatus& status) {
    resetTiles();
    // An overrun left by earlier reads of this buffer would otherwise be reported as a truncated
    // header here.
    buffer.clearOverrun();
    const std::int32_t type = buffer.readUnsignedByte();
    const std::int32_t squareX = buffer.readUnsignedByte();
    const std::int32_t squareY = buffer.readUnsignedByte();
    const std::int32_t zoneX = buffer.readUnsignedByte();
    const std::int32_t zoneY = buffer.readUnsignedByte();
    if (buffer.hasOverrun()) {
        status.Fail("MapZoneData.unpack - area entry is truncated!");
    } else if (type != ZoneTileFileType) {
        status.Fail("MapZoneData.unpack - area entry is not for a zone!");
    } else if (squareX != m_targetSquareX || squareY != m_targetSquareY || zoneX != m_targetZoneX ||
               zoneY != m_targetZoneY) {
        status.Fail(
            "MapZoneData.unpack - area entry is not for the same target as the composite map "
            "entry!");
    } else if (zoneX >= ZonesPerSide || zoneY >= ZonesPerSide) {
        // Only an entry that unpack refused gets here.
        status.Fail(
            "MapZoneData.unpack - composite map entry's target zone is outside its square!");
    } else if (!readTiles(buffer, zoneX * ZoneSide, zoneY * ZoneSide, ZoneSide)) {
        // Zone numbers become start tiles: target zone (3, 5) starts at tile (24, 40) and ends at
        // (31, 47).
        status.Fail("MapZoneData.unpack - area entry is truncated!");
    }
}

}  // namespace mrth::tarnwick
