#pragma once
// A world-map area's metadata: its names, default position, background
// colour and zoom, and its sub-areas, which say what part of the world is
// drawn where on the area's display plane. Decoded from the area's file in
// the world-map archive's "details" group (the file id is the area id),
// then only read, on the logic thread.
//
// The "details" record (big-endian; texts CP1252, 0-terminated):
//   internal name (text), name (text), origin (4, packed coordinate, -1
//   none), background colour (4), first flag (1), main flag (1), default
//   zoom (1), sub-area count (1), then per sub-area its type byte and body
//   (WorldmapSubareas.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/worldmap/DisplayPoint.h"
#include "tarnwick/morvith3/worldmap/WorldmapSubarea.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;

class WorldmapAreaMetadata {
public:
    // The bounds before any sub-area widens them.
    static constexpr std::int32_t NoMinimum = 0x7FFFFFFF;
    static constexpr std::int32_t NoMaximum = 0;
    static constexpr std::int32_t SquareTiles = 64;

    WorldmapAreaMetadata() = default;
    virtual ~WorldmapAreaMetadata() = default;
    WorldmapAreaMetadata(const WorldmapAreaMetadata&) = delete;
    WorldmapAreaMetadata& operator=(const WorldmapAreaMetadata&) = delete;

    // Decodes one record from the buffer's position into this freshly made
    // one, with id = areaId, then computes the bounds. A sub-area of an
    // unknown type or a record that ends early fails the status and ends
    // the decoding; the caller discards such a record.
    void unpack(Buffer& buffer, std::int32_t areaId, ErrorStatus& status);
    // The type byte and its body; empty (the status failed) for a type
    // other than 0..3.
    [[nodiscard]] static std::unique_ptr<WorldmapSubarea> unpackSubarea(Buffer& buffer,
                                                                        ErrorStatus& status);
    // Widens the bounds by each sub-area in record order.
    void computeBounds();
    // Lowers the minima and raises the maxima to take in the square range
    // (the sub-areas' expandBounds call it).
    void widenBounds(std::int32_t minSquareX, std::int32_t minSquareY, std::int32_t maxSquareX,
                     std::int32_t maxSquareY);

    // Any sub-area holds the world tile.
    [[nodiscard]] bool contains(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    // The display tile is in the bounds (x / 64 and y / 64, truncating) and
    // in some sub-area.
    [[nodiscard]] bool containsDisplayCoord(std::int32_t x, std::int32_t y) const;
    // Through the first sub-area holding the world tile; empty when none does.
    [[nodiscard]] std::optional<DisplayPoint> toDisplayCoord(std::int32_t plane, std::int32_t x,
                                                             std::int32_t y) const;
    // Through the first sub-area holding the display tile, on its minimum
    // plane; no tile when none does.
    [[nodiscard]] Coord fromDisplayCoord(std::int32_t x, std::int32_t y) const;

    std::int32_t id() const { return m_id; }
    const std::string& internalName() const { return m_internalName; }
    const std::string& name() const { return m_name; }
    const Coord& origin() const { return m_origin; }
    std::int32_t backgroundColour() const { return m_backgroundColour; }
    std::int32_t defaultZoom() const { return m_defaultZoom; }
    // Kept from the record; nothing reads it.
    bool firstFlag() const { return m_firstFlag; }
    bool isMain() const { return m_isMain; }
    const std::vector<std::unique_ptr<WorldmapSubarea>>& subareas() const { return m_subareas; }

    // Display bounds in squares.
    std::int32_t minSquareX() const { return m_minSquareX; }
    std::int32_t maxSquareX() const { return m_maxSquareX; }
    std::int32_t minSquareY() const { return m_minSquareY; }
    std::int32_t maxSquareY() const { return m_maxSquareY; }
    // The display rectangle's size in squares; not positive without sub-areas.
    std::int64_t widthInSquares() const { return std::int64_t{m_maxSquareX} - m_minSquareX + 1; }
    std::int64_t heightInSquares() const { return std::int64_t{m_maxSquareY} - m_minSquareY + 1; }
    // The same in tiles; 0 when the size in squares is not positive.
    std::int32_t widthInTiles() const { return tilesOf(widthInSquares()); }
    std::int32_t heightInTiles() const { return tilesOf(heightInSquares()); }

private:
    // The bounds come from 16-bit squares, so a positive count fits.
    static std::int32_t tilesOf(std::int64_t squares) {
        return squares > 0 ? static_cast<std::int32_t>(squares * SquareTiles) : 0;
    }

    std::int32_t m_id = -1;
    std::string m_internalName;
    std::string m_name;
    Coord m_origin;
    std::int32_t m_backgroundColour = -1;
    std::int32_t m_defaultZoom = -1;
    bool m_firstFlag = true;
    bool m_isMain = false;
    std::vector<std::unique_ptr<WorldmapSubarea>> m_subareas;
    std::int32_t m_minSquareX = NoMinimum;
    std::int32_t m_maxSquareX = NoMaximum;
    std::int32_t m_minSquareY = NoMinimum;
    std::int32_t m_maxSquareY = NoMaximum;
};

}  // namespace mrth::tarnwick
