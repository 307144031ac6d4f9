/*
 * Decodes a map square's tile file into flat per-tile arrays and derives from them a list of paint
 * operations for drawing at one pixel a tile. The composite-map entry is unpacked first: it gives
 * the plane count, the expected target square and the ids by which loadTiles fetches the tile
 * file. unpackArea then sizes the arrays, fills them record by record and builds the plan from the
 * finished arrays. A failed decode is reported through ErrorStatus and leaves cleared arrays and
 * no plan. unloadTiles drops the tile data but keeps the entry's fields, so the file can be
 * fetched again.
 */
#include "tarnwick/morvith3/worldmap/MapSquareData.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <memory>

#include "core/ErrorStatus.h"
#include "core/ProfileScope.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_worldMapScope("Scene", "World Map");

constexpr std::int32_t SquareTileFileType = 0;

// Tile record flags.
constexpr std::int32_t TileShortForm = 0x1;
constexpr std::int32_t TileHasOverlays = 0x2;
constexpr std::int32_t TileHasLocations = 0x4;

// Values a one-pixel plan's byte slots can name (slot 0 is none).
constexpr std::size_t OnePixelSlots = 255;

template <class T>
void clearTileArray(std::vector<T>& array, std::size_t size) {
    array.assign(size, T{});
}

// Swapping with an empty temporary gives the memory back; clear() would keep the vector's
// capacity.
template <class T>
void freeTileArray(std::vector<T>& array) {
    std::vector<T>().swap(array);
}

}  // namespace

// The type byte must already have been read, since the fields are taken in file order from the
// buffer's current position.
void MapSquareData::unpackPlanesAndSource(Buffer& buffer) {
    m_minPlane = buffer.readUnsignedByte();
    m_planeCount = buffer.readUnsignedByte();
    m_sourceSquareX = buffer.readUnsignedShort();
    m_sourceSquareY = buffer.readUnsignedShort();
}

void MapSquareData::unpack(Buffer& buffer, ErrorStatus& status) {
    if (buffer.readUnsignedByte() != SquareTileFileType) {
        status.Fail("MapSquareData.unpack - composite map entry is not for a map square!");
        return;
    }
    unpackPlanesAndSource(buffer);
    m_targetSquareX = buffer.readUnsignedShort();
    m_targetSquareY = buffer.readUnsignedShort();
    m_groupId = buffer.readSmartInt();
    m_fileId = buffer.readSmartInt();
    // Overrun is tested once, after the last field, so the members may hold meaningless values
    // when the status fails.
    if (buffer.hasOverrun())
        status.Fail("MapSquareData.unpack - composite map entry is truncated!");
}

void MapSquareData::unpackArea(Buffer& buffer, ErrorStatus& status) {
    // Clearing first means that each failure below leaves empty tiles rather than those of an
    // earlier decode. It also caps m_planeCount, which readTile relies on for its bounds.
    resetTiles();
    // The flag may still be set from earlier reads of this buffer, and the checks below would take
    // that for a truncated file.
    buffer.clearOverrun();
    const std::int32_t type = buffer.readUnsignedByte();
    const std::int32_t targetX = buffer.readUnsignedByte();
    const std::int32_t targetY = buffer.readUnsignedByte();
    // Truncation is tested before the type and target, because values from a short read mean
    // nothing and would give a misleading message.
    if (buffer.hasOverrun()) {
        status.Fail("MapSquareData.unpack - area entry is truncated!");
    } else if (type != SquareTileFileType) {
        status.Fail("MapSquareData.unpack - area entry is not for a map square!");
    } else if (targetX != m_targetSquareX || targetY != m_targetSquareY) {
        status.Fail(
            "MapSquareData.unpack - area entry is not for the same target as the composite map "
            "entry!");
    } else if (!readTiles(buffer, 0, 0, SquareSide)) {
        status.Fail("MapSquareData.unpack - area entry is truncated!");
    } else {
        // The plan needs the complete arrays, so it comes last. When the slots run out a
        // half-filled plan is left behind, and assigning an empty one discards it; the tiles
        // themselves stay usable.
        m_hasOnePixelPlan = makeOnePixelPlan();
        if (!m_hasOnePixelPlan) m_onePixelPlan = OnePixelPlan{};
    }
}

void MapSquareData::loadTiles(Archive& archive, ErrorStatus& status) {
    if (m_loaded) return;
    std::shared_ptr<Buffer> file;
    if (archive.getFile(file, m_groupId, m_fileId, nullptr, false) != CacheResult::Ready || !file)
        return;
    unpackArea(*file, status);
    m_loaded = true;
}

void MapSquareData::unloadTiles() {
    freeTileArray(m_underlays);
    freeTileArray(m_overlays);
    freeTileArray(m_overlayShapes);
    freeTileArray(m_overlayRotations);
    freeTileArray(m_locationRuns);
    freeTileArray(m_tileLocationRuns);
    freeTileArray(m_locationPool);
    freeTileArray(m_locationTiles);
    freeTileArray(m_upperOverlayTiles);
    m_onePixelPlan = OnePixelPlan{};
    m_hasOnePixelPlan = false;
    m_loaded = false;
}

void MapSquareData::resetTiles() {
    // The cap must come before the sizes are worked out. With 4 planes the per-level arrays hold 4
    // * 4096 = 16384 elements; underlays and the per-tile location runs hold one plane whatever
    // the count.
    m_planeCount = std::min(m_planeCount, MaxPlanes);
    const auto tiles = static_cast<std::size_t>(m_planeCount) * TilesPerPlane;
    clearTileArray(m_underlays, TilesPerPlane);
    clearTileArray(m_overlays, tiles);
    clearTileArray(m_overlayShapes, tiles);
    clearTileArray(m_overlayRotations, tiles);
    clearTileArray(m_locationRuns, tiles);
    clearTileArray(m_tileLocationRuns, TilesPerPlane);
    m_locationPool.clear();
    // One bit a tile: 4096 / 64 = 64 words, one for each column.
    clearTileArray(m_locationTiles, TilesPerPlane / 64);
    clearTileArray(m_upperOverlayTiles, TilesPerPlane / 64);
    m_onePixelPlan = OnePixelPlan{};
    m_hasOnePixelPlan = false;
}

MapLocationLook mapLocationLook(std::int32_t id) {
    const std::shared_ptr<const LocType> type = getLocType(id);  // never empty
    return {type->m_interactive != 0, type->m_mapSceneId};
}

// Builds the plan in three passes: level 0 row by row as fills and masked tiles, then the upper
// overlays, then the location marks. Returns false as soon as a value finds no slot, leaving the
// plan partly filled for the caller to discard.
bool MapSquareData::makeOnePixelPlan() {
    OnePixelPlan& plan = m_onePixelPlan;
    // Slot k + 1 of value values[k], added on first sight; 0 once full.
    const auto slotOf = [](auto& values, auto value) -> std::int32_t {
        // A linear search is enough, as a list never grows past 255 values. Overlays and location
        // ids are kept in separate lists, so each kind has its own 255 slots.
        const auto found = std::find(values.begin(), values.end(), value);
        if (found != values.end()) return static_cast<std::int32_t>(found - values.begin()) + 1;
        if (values.size() >= OnePixelSlots) return 0;
        values.push_back(value);
        return static_cast<std::int32_t>(values.size());
    };
    const auto pixelOf = [](std::int32_t x, std::int32_t y) {
        // Image rows run downwards while tile y runs upwards: tile (5, 63) is pixel 5 and tile (5,
        // 0) is pixel 63 * 64 + 5 = 4037.
        return static_cast<std::uint16_t>((SquareSide - 1 - y) * SquareSide + x);
    };
    const std::span<const std::uint16_t> overlays = overlayPlane(0);
    const std::span<const std::uint8_t> shapes = overlayShapePlane(0);
    const std::span<const std::uint8_t> rotations = overlayRotationPlane(0);
    // Lies outside the slot range 0..255, so ground never compares equal to the background (slot
    // 0) or to an overlay.
    constexpr std::int32_t Ground = -1;
    for (std::int32_t y = 0; y < SquareSide; ++y) {
        std::int32_t open = Ground;
        std::int32_t first = 0;
        // Ends the open run just before end and stores its fills. Ground runs store nothing,
        // because the texel is already what the pixel shows.
        const auto close = [&](std::int32_t end) {
            if (open == Ground) return;
            const auto slot = static_cast<std::uint8_t>(open);
            // Finds the widest store that fits the run. A run is at least one tile long when
            // closed, so the loop stops at order 0 at the latest.
            std::size_t order = OnePixelPlan::FillWidths - 1;
            while ((std::int32_t{1} << order) > end - first) --order;
            const std::int32_t width = std::int32_t{1} << order;
            std::vector<OnePixelPlan::Fill>& fills = plan.fills[order];
            // The strict test leaves the last store to the line after the loop, which sets it
            // flush with the end. For a run from 3 to 14 the width is 8: one store at 3 covers
            // 3..10 and the last, at 14 - 8 = 6, covers 6..13.
            for (std::int32_t x = first; x + width < end; x += width)
                fills.push_back({pixelOf(x, y), slot});
            fills.push_back({pixelOf(end - width, y), slot});
        };
        for (std::int32_t x = 0; x < SquareSide; ++x) {
            const auto tile = static_cast<std::size_t>(y * SquareSide + x);
            const std::uint16_t stored = overlays.empty() ? 0 : overlays[tile];
            const std::int32_t shape = stored == 0 ? 0 : shapes[tile];
            // Stays -1 for a whole-tile overlay as well as for a shape that has no mask; the shape
            // == 0 test below tells the two apart.
            const std::int32_t mask =
                shape == 0 ? -1 : OverlayShapeMasks::maskIndex(shape, rotations[tile]);
            // Without an overlay to draw, the tile shows its ground, or the background when it has
            // no underlay. An overlay whose shape has no mask ends up here too.
            std::int32_t look = m_underlays[tile] != 0 ? Ground : 0;
            if (stored != 0 && shape == 0) {
                look = slotOf(plan.overlays, stored);
                if (look == 0) return false;
            } else if (mask >= 0) {
                const std::int32_t slot = slotOf(plan.overlays, stored);
                if (slot == 0) return false;
                plan.maskedTiles.push_back({pixelOf(x, y), static_cast<std::uint8_t>(slot),
                                            static_cast<std::uint8_t>(shape), rotations[tile],
                                            m_underlays[tile] != 0});
                // Keeping the open look saves splitting the run. The fill also covers this pixel,
                // so masked tiles have to be painted after the fills.
                look = open;  // painted over: the run around it goes on
            }
            if (look != open) {
                close(x);
                open = look;
                first = x;
            }
        }
        close(SquareSide);
    }
    for (std::int32_t x = 0; x < SquareSide; ++x) {
        // Clearing the lowest set bit on each turn visits just the marked tiles: bits 0b1010 give
        // y = 1, then y = 3.
        for (std::uint64_t bits = upperOverlayColumn(x); bits != 0; bits &= bits - 1) {
            const auto y = static_cast<std::int32_t>(std::countr_zero(bits));
            const auto tile = static_cast<std::size_t>(y * SquareSide + x);
            // Levels go upwards so that a higher overlay is painted over a lower one on the same
            // pixel.
            for (std::int32_t level = 1; level < m_planeCount; ++level) {
                const std::uint16_t stored = overlayPlane(level)[tile];
                if (stored == 0) continue;
                const std::uint8_t shape = overlayShapePlane(level)[tile];
                const std::uint8_t rotation = overlayRotationPlane(level)[tile];
                // A shape without a mask draws nothing.
                if (shape != 0 && OverlayShapeMasks::maskIndex(shape, rotation) < 0) continue;
                const std::int32_t slot = slotOf(plan.overlays, stored);
                if (slot == 0) return false;
                plan.upperOverlays.push_back(
                    {pixelOf(x, y), static_cast<std::uint8_t>(slot), shape, rotation, false});
            }
        }
    }
    for (std::int32_t x = 0; x < SquareSide; ++x) {
        for (std::uint64_t bits = locationColumn(x); bits != 0; bits &= bits - 1) {
            const auto y = static_cast<std::int32_t>(std::countr_zero(bits));
            const std::span<const MapLocation> locations = tileLocations(x, y);
            std::int32_t wall = 0;
            for (const MapLocation& location : locations) {
                // A diagonal corner draws nothing, not even its pixel.
                if (!maplocationshape::isDrawnWall(location.shape)) continue;
                // Later walls overwrite earlier ones, so one mark per tile remains. An overwritten
                // wall still takes a slot in locationIds.
                wall = slotOf(plan.locationIds, location.id);
                if (wall == 0) return false;
            }
            if (wall != 0)
                plan.locations.push_back({pixelOf(x, y), static_cast<std::uint8_t>(wall), true});
            for (const MapLocation& location : locations) {
                if (!maplocationshape::isMapScene(location.shape)) continue;
                const std::int32_t slot = slotOf(plan.locationIds, location.id);
                if (slot == 0) return false;
                plan.locations.push_back({pixelOf(x, y), static_cast<std::uint8_t>(slot), false});
            }
        }
    }
    // Runs once the ids are complete, so that locationLooks keeps the same order and length as
    // locationIds.
    for (const std::int32_t id : plan.locationIds)
        plan.locationLooks.push_back(mapLocationLook(id));
    return true;
}

bool MapSquareData::readTiles(Buffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t side) {
    assert(x0 >= 0 && y0 >= 0 && x0 + side <= SquareSide && y0 + side <= SquareSide);
    for (std::int32_t x = x0; x < x0 + side && !buffer.hasOverrun(); ++x) {
        for (std::int32_t y = y0; y < y0 + side && !buffer.hasOverrun(); ++y)
            readTile(buffer, x, y);
    }
    if (!buffer.hasOverrun()) return true;
    // The last record may have been stored from bytes past the end, so all tiles are dropped and
    // not just that one.
    resetTiles();
    return false;
}

void MapSquareData::readTile(Buffer& buffer, std::int32_t x, std::int32_t y) {
    const std::int32_t flags = buffer.readUnsignedByte();
    if (flags == 0) return;
    // The arrays hold rows of tiles; the bit sets a word per column.
    const auto tile = static_cast<std::size_t>(y * SquareSide + x);
    // Column x is the word and y the bit within it: tile (3, 5) has array index 5 * 64 + 3 = 323
    // but bit index 3 * 64 + 5 = 197, which is bit 5 of word 3.
    const auto bit = static_cast<std::size_t>(x * SquareSide + y);
    const auto planes = static_cast<std::size_t>(m_planeCount);
    // The short form carries no shape or rotation, so both keep the 0 set by resetTiles, which
    // means a whole-tile overlay. Here the overlay comes before the underlay.
    if (flags & TileShortForm) {
        if (flags & TileHasOverlays) {
            const auto overlay = static_cast<std::uint16_t>(buffer.readUnsignedShort());
            if (planes > 0) m_overlays[tile] = overlay;
        }
        m_underlays[tile] = static_cast<std::uint16_t>(buffer.readUnsignedShort());
        return;
    }
    m_underlays[tile] = static_cast<std::uint16_t>(buffer.readUnsignedShort());
    if (flags & TileHasOverlays) {
        const std::size_t layers = static_cast<std::size_t>(buffer.readUnsignedByte());
        for (std::size_t layer = 0; layer < layers && !buffer.hasOverrun(); ++layer) {
            const auto overlay = static_cast<std::uint16_t>(buffer.readUnsignedShort());
            if (overlay == 0) continue;
            const std::int32_t packed = buffer.readUnsignedByte();
            // The skip comes after both reads, so surplus layers are consumed and the next field
            // starts at the right byte.
            if (layer >= planes) continue;
            const std::size_t at = layer * TilesPerPlane + tile;
            m_overlays[at] = overlay;
            // The low two bits are the rotation and the rest the shape: 46 gives shape 11 and
            // rotation 2.
            m_overlayShapes[at] = static_cast<std::uint8_t>(packed >> 2);
            m_overlayRotations[at] = static_cast<std::uint8_t>(packed & 3);
            if (layer > 0) m_upperOverlayTiles[bit >> 6] |= std::uint64_t{1} << (bit & 63);
        }
    }
    if (flags & TileHasLocations) {
        const auto tileFirst = static_cast<std::uint32_t>(m_locationPool.size());
        // Flags 0x14 has bit 2 set and 2 in bits 3-4, which makes 3 layers.
        const auto layers = static_cast<std::size_t>(((flags >> 3) & 3) + 1);
        for (std::size_t layer = 0; layer < layers && !buffer.hasOverrun(); ++layer) {
            const std::int32_t count = buffer.readUnsignedByte();
            const auto first = static_cast<std::uint32_t>(m_locationPool.size());
            for (std::int32_t i = 0; i < count && !buffer.hasOverrun(); ++i) {
                const std::int32_t id = buffer.readSmartInt();
                const std::int32_t packed = buffer.readUnsignedByte();
                if (layer >= planes) continue;
                m_locationPool.push_back({id, packed >> 2, packed & 3});
                m_locationTiles[bit >> 6] |= std::uint64_t{1} << (bit & 63);
            }
            if (layer < planes) {
                m_locationRuns[layer * TilesPerPlane + tile] = {
                    first, static_cast<std::uint32_t>(m_locationPool.size()) - first};
            }
        }
        // The levels' runs follow each other in the pool.
        m_tileLocationRuns[tile] = {tileFirst,
                                    static_cast<std::uint32_t>(m_locationPool.size()) - tileFirst};
    }
}

}  // namespace mrth::tarnwick
