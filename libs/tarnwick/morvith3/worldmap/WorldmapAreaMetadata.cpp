/*
 * Decodes an area's record into a list of sub-areas and answers from that list which tiles the
 * area holds and how world and display tiles map to each other. Decoding comes first and once; the
 * bounds are worked out at its end, and containsDisplayCoord depends on them. The geometry itself
 * lies in the sub-areas: the queries here walk them in record order, and for conversions the first
 * match decides. Failures go to the status, while a tile without a match gives an empty result.
 */
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

#include <algorithm>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/worldmap/WorldmapSubareas.h"

namespace mrth::tarnwick {

void WorldmapAreaMetadata::unpack(Buffer& buffer, std::int32_t areaId, ErrorStatus& status) {
    m_id = areaId;
    // Clears an overrun left by earlier reads, which would otherwise make this record look
    // truncated.
    buffer.clearOverrun();
    m_internalName = buffer.readString();
    m_name = buffer.readString();
    m_origin = Coord::fromPacked(buffer.readInt());
    m_backgroundColour = buffer.readInt();
    m_firstFlag = buffer.readUnsignedByte() == 1;
    m_isMain = buffer.readUnsignedByte() == 1;
    m_defaultZoom = buffer.readUnsignedByte();
    const std::int32_t count = buffer.readUnsignedByte();
    for (std::int32_t i = 0; i < count && !buffer.hasOverrun(); ++i) {
        std::unique_ptr<WorldmapSubarea> subarea = unpackSubarea(buffer, status);
        // This test must come before the null test. A missing type byte also gives null but leaves
        // the status untouched, so returning on null first would end a truncated record without an
        // error.
        if (buffer.hasOverrun()) break;
        if (!subarea) return;  // an unknown type: the status says which
        m_subareas.push_back(std::move(subarea));
    }
    // Also catches a record that ended in the fields before the sub-areas, where the loop never
    // ran.
    if (buffer.hasOverrun()) {
        status.Fail("WorldmapAreaMetadata.unpack - record is truncated");
        return;
    }
    // Reached only when the record was read in full, so a failed one keeps its starting bounds.
    computeBounds();
}

std::unique_ptr<WorldmapSubarea> WorldmapAreaMetadata::unpackSubarea(Buffer& buffer,
                                                                     ErrorStatus& status) {
    const std::int32_t type = buffer.readUnsignedByte();
    // A missing type byte is the caller's truncated record, not a bad type.
    if (buffer.hasOverrun()) return nullptr;
    std::unique_ptr<WorldmapSubarea> subarea;
    switch (type) {
        case WorldmapSubareaSquareRange::Type:
            subarea = std::make_unique<WorldmapSubareaSquareRange>();
            break;
        case WorldmapSubareaSquare::Type:
            subarea = std::make_unique<WorldmapSubareaSquare>();
            break;
        case WorldmapSubareaZoneRange::Type:
            subarea = std::make_unique<WorldmapSubareaZoneRange>();
            break;
        case WorldmapSubareaZone::Type:
            subarea = std::make_unique<WorldmapSubareaZone>();
            break;
        default:
            status.Fail(
                "WorldmapAreaMetadata.unpackSubarea - packet contains invalid subarea type enum "
                "value: %i",
                type);
            return nullptr;
    }
    // The body may run past the end of the buffer; that is not tested here, and the caller checks
    // for the overrun before keeping the sub-area.
    subarea->decode(buffer);
    return subarea;
}

void WorldmapAreaMetadata::computeBounds() {
    for (const auto& subarea : m_subareas) subarea->expandBounds(*this);
}

// The bounds only grow. From the starting values, squares 40 to 45 give 40 to 45, and 38 to 42
// after that give 38 to 45. The starting minimum is the largest 32-bit value, so the first range
// replaces it.
void WorldmapAreaMetadata::widenBounds(std::int32_t minSquareX, std::int32_t minSquareY,
                                       std::int32_t maxSquareX, std::int32_t maxSquareY) {
    m_minSquareX = std::min(m_minSquareX, minSquareX);
    m_minSquareY = std::min(m_minSquareY, minSquareY);
    m_maxSquareX = std::max(m_maxSquareX, maxSquareX);
    m_maxSquareY = std::max(m_maxSquareY, maxSquareY);
}

bool WorldmapAreaMetadata::contains(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    return std::any_of(m_subareas.begin(), m_subareas.end(),
                       [&](const auto& subarea) { return subarea->contains(plane, x, y); });
}

bool WorldmapAreaMetadata::containsDisplayCoord(std::int32_t x, std::int32_t y) const {
    // Tile 3199 lies in square 49 and tile 3200 in square 50. The bounds turn away most distant
    // tiles without a walk through the sub-areas; being in them is not enough, since the rectangle
    // may have gaps.
    const std::int32_t squareX = x / SquareTiles;
    const std::int32_t squareY = y / SquareTiles;
    if (squareX < m_minSquareX || squareX > m_maxSquareX || squareY < m_minSquareY ||
        squareY > m_maxSquareY) {
        return false;
    }
    return std::any_of(m_subareas.begin(), m_subareas.end(),
                       [&](const auto& subarea) { return subarea->containsDisplay(x, y); });
}

// Where sub-areas overlap in the world, the earlier one in the record gives the display tile.
std::optional<DisplayPoint> WorldmapAreaMetadata::toDisplayCoord(std::int32_t plane, std::int32_t x,
                                                                 std::int32_t y) const {
    for (const auto& subarea : m_subareas) {
        if (subarea->contains(plane, x, y)) return subarea->toDisplay(plane, x, y);
    }
    return std::nullopt;
}

// The same rule on the display side. Where sub-areas overlap, going to display and back may pass
// through two different ones and end on another tile.
Coord WorldmapAreaMetadata::fromDisplayCoord(std::int32_t x, std::int32_t y) const {
    for (const auto& subarea : m_subareas) {
        if (subarea->containsDisplay(x, y)) return subarea->fromDisplay(x, y);
    }
    return NoCoord;
}

}  // namespace mrth::tarnwick
