/*
 * Turns plain descriptions of world-map data into the bytes of an area record, a composite map,
 * tile files and PNG images. Each record encoder writes its fields in a fixed order with list
 * counts ahead of the entries, and aborts the process when a list is too long for its count. For
 * tiles, MakeMapTile chooses the compact or the full form, AppendMapTile writes that choice, and
 * the tile file encoders call AppendMapTile for one tile after another behind a short header. The
 * encoders share no state, so they can be called in any order.
 */
#include "cachebuilder/WorldMapRecords.h"

#include <cstdio>
#include <cstdlib>

#include "cachebuilder/ConfigRecordWriter.h"
#include "pngfixture/PngFixture.h"

namespace mrth::test {
namespace {

// The limits of 255 and 65535 come from the width of the written counts: one byte for sub-areas,
// overlay layers and locations in a layer, two bytes for composite lists.
constexpr std::size_t WorldMapMaxSubareas = 255;
constexpr std::size_t CompositeMaxListEntries = 65535;
constexpr std::size_t TileMaxOverlayLayers = 255;
// The layer count less one goes into flag bits 3 and 4, so four layers (3 << 3 = 0x18) is the most
// they can express.
constexpr std::size_t TileMaxLocationLayers = 4;
constexpr std::size_t TileMaxLocationsPerLayer = 255;
constexpr std::size_t TileFileSquareTiles = 64 * 64;
constexpr std::size_t TileFileZoneTiles = 8 * 8;

// Tile record flags.
constexpr std::uint8_t TileRecordShortForm = 0x1;
constexpr std::uint8_t TileRecordHasOverlays = 0x2;
constexpr std::uint8_t TileRecordHasLocations = 0x4;

// A description no record can hold is a mistake in the fixture.
[[noreturn]] void RefuseWorldMapRecord(const char* what) {
    std::fprintf(stderr, "cachebuilder: %s\n", what);
    std::abort();
}

// The rotation takes the low two bits and the shape the bits above: shape 10 with rotation 3 gives
// 43. The shape must stay below 64 for the result to fit one byte.
std::uint32_t packedTileShape(std::uint8_t shape, std::uint8_t rotation) {
    return static_cast<std::uint32_t>(shape << 2 | (rotation & 3));
}

void writeWorldmapSubarea(ConfigRecordWriter& out, const WorldmapSubareaRecord& s) {
    out.u8(s.type).u8(s.minPlane).u8(s.planeCount);
    switch (s.type) {
        case 0:
            out.u16(s.srcSquareX).u16(s.srcSquareY).u16(s.srcMaxSquareX).u16(s.srcMaxSquareY);
            out.u16(s.dispSquareX).u16(s.dispSquareY).u16(s.dispMaxSquareX).u16(s.dispMaxSquareY);
            break;
        case 1:
            out.u16(s.srcSquareX).u16(s.srcSquareY).u16(s.dispSquareX).u16(s.dispSquareY);
            break;
        case 2:
            // Zone ranges are grouped by axis, each square followed by its own zone limits, x
            // before y. Type 0 instead writes both minimum squares before the maximum ones.
            out.u16(s.srcSquareX).u8(s.srcMinZoneX).u8(s.srcMaxZoneX);
            out.u16(s.srcSquareY).u8(s.srcMinZoneY).u8(s.srcMaxZoneY);
            out.u16(s.dispSquareX).u8(s.dispMinZoneX).u8(s.dispMaxZoneX);
            out.u16(s.dispSquareY).u8(s.dispMinZoneY).u8(s.dispMaxZoneY);
            break;
        case 3:
            out.u16(s.srcSquareX).u8(s.srcMinZoneX).u16(s.srcSquareY).u8(s.srcMinZoneY);
            out.u16(s.dispSquareX).u8(s.dispMinZoneX).u16(s.dispSquareY).u8(s.dispMinZoneY);
            break;
        default:
            // Another type has no body past its planes, for the reader to refuse.
            break;
    }
}

// Levels past the last one holding something are left out.
template <class T, class Empty>
std::vector<T> trimmedLevels(const std::vector<T>& byLevel, Empty isEmpty) {
    // Only the tail is cut. Empty levels below a filled one stay, so an index is still the level:
    // overlay ids 0, 5, 0, 0 become 0, 5.
    std::size_t size = byLevel.size();
    while (size > 0 && isEmpty(byLevel[size - 1])) --size;
    return std::vector<T>(byLevel.begin(), byLevel.begin() + static_cast<std::ptrdiff_t>(size));
}

std::vector<std::uint8_t> encodeTileFile(std::initializer_list<std::uint8_t> header,
                                         const std::vector<MapTileRecord>& tiles,
                                         std::size_t count) {
    // The file carries no tile count, so a list of another length could not be told from its
    // bytes.
    if (tiles.size() != count)
        RefuseWorldMapRecord("a tile file lists every tile of its square or zone");
    std::vector<std::uint8_t> out(header);
    for (const MapTileRecord& tile : tiles) AppendMapTile(out, tile);
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeWorldmapArea(const WorldmapAreaRecord& record) {
    if (record.subareas.size() > WorldMapMaxSubareas)
        RefuseWorldMapRecord("an area has at most 255 sub-areas");
    ConfigRecordWriter out;
    // Only the number of sub-areas is checked; the flags and zoom go out as given, which lets
    // tests describe unusual areas.
    out.text(record.internalName).text(record.name).i32(record.origin).i32(record.backgroundColour);
    out.u8(record.firstFlag).u8(record.isMain).u8(record.defaultZoom);
    out.u8(static_cast<std::uint32_t>(record.subareas.size()));
    for (const WorldmapSubareaRecord& subarea : record.subareas) writeWorldmapSubarea(out, subarea);
    return out.take();
}

std::vector<std::uint8_t> EncodeCompositeMap(const CompositeMapRecord& record) {
    if (record.squares.size() > CompositeMaxListEntries ||
        record.zones.size() > CompositeMaxListEntries ||
        record.elements.size() > CompositeMaxListEntries) {
        RefuseWorldMapRecord("a composite map list holds at most 65535 entries");
    }
    ConfigRecordWriter out;
    // All three lists write their count even when empty, so a record without entries is six zero
    // bytes.
    out.u16(static_cast<std::uint32_t>(record.squares.size()));
    for (const SquareEntryRecord& e : record.squares) {
        out.u8(e.type).u8(e.minPlane).u8(e.planeCount);
        out.u16(e.sourceSquareX).u16(e.sourceSquareY).u16(e.targetSquareX).u16(e.targetSquareY);
        // Smart ids make the entry length vary: 11 fixed bytes plus two or four for each id, so 15
        // to 19 in all.
        out.smartInt(e.groupId).smartInt(e.fileId);
    }
    out.u16(static_cast<std::uint32_t>(record.zones.size()));
    for (const ZoneEntryRecord& e : record.zones) {
        out.u8(e.type).u8(e.minPlane).u8(e.planeCount);
        // Each zone pair directly follows its own square, which makes a zone entry four bytes
        // longer than a square entry with the same ids.
        out.u16(e.sourceSquareX).u16(e.sourceSquareY).u8(e.sourceZoneX).u8(e.sourceZoneY);
        out.u16(e.targetSquareX).u16(e.targetSquareY).u8(e.targetZoneX).u8(e.targetZoneY);
        out.smartInt(e.groupId).smartInt(e.fileId);
    }
    out.u16(static_cast<std::uint32_t>(record.elements.size()));
    for (const CompositeElementRecord& e : record.elements)
        out.smartInt(e.elementId).i32(e.position).u8(e.flag);
    return out.take();
}

MapTileRecord MakeMapTile(std::uint16_t underlay, const std::vector<TileOverlay>& overlaysByLevel,
                          const std::vector<std::vector<TileLocation>>& locationsByLevel) {
    MapTileRecord tile;
    tile.underlay = underlay;
    // An overlay counts as empty by its id alone, so a shape or rotation on a trailing overlay of
    // id 0 is dropped.
    tile.overlays = trimmedLevels(overlaysByLevel, [](const TileOverlay& o) { return o.id == 0; });
    tile.locations = trimmedLevels(locationsByLevel,
                                   [](const std::vector<TileLocation>& l) { return l.empty(); });
    // The short form cannot say which level an overlay is on, so it must be the first. Overlays 0,
    // 5 still have two layers after trimming and take the full form, while an underlay alone takes
    // the short one.
    tile.shortForm =
        tile.locations.empty() &&
        (tile.overlays.empty() || (tile.overlays.size() == 1 && tile.overlays[0].shape == 0 &&
                                   tile.overlays[0].rotation == 0));
    return tile;
}

void AppendMapTile(std::vector<std::uint8_t>& out, const MapTileRecord& tile) {
    if (tile.overlays.size() > TileMaxOverlayLayers ||
        tile.locations.size() > TileMaxLocationLayers)
        RefuseWorldMapRecord("a tile has at most 255 overlay layers and 4 location layers");
    ConfigRecordWriter bytes;
    // Emptiness is tested before the form, because MakeMapTile also marks an empty tile as short.
    // Such a tile is a single zero byte.
    if (tile.underlay == 0 && tile.overlays.empty() && tile.locations.empty()) {
        bytes.u8(0);
    } else if (tile.shortForm) {
        if (tile.overlays.size() > 1 || !tile.locations.empty())
            RefuseWorldMapRecord("a short-form tile holds one overlay and no locations");
        if (tile.overlays.empty()) {
            bytes.u8(TileRecordShortForm);
        } else {
            // The overlay id comes before the underlay here, the reverse of the full form: overlay
            // 5 over underlay 3 is written as flags 3, then 5, then 3. Shape and rotation are not
            // written, and MakeMapTile picks this form only when both are 0.
            bytes.u8(TileRecordShortForm | TileRecordHasOverlays).u16(tile.overlays[0].id);
        }
        bytes.u16(tile.underlay);
    } else {
        std::uint8_t flags = 0;
        if (!tile.overlays.empty()) flags |= TileRecordHasOverlays;
        // With overlays and three location layers the flags are 0x2 | 0x4 | 2 << 3 = 0x16.
        if (!tile.locations.empty())
            flags |= TileRecordHasLocations |
                     static_cast<std::uint8_t>((tile.locations.size() - 1) << 3);
        // An underlay alone in the full form needs a flag bit besides the
        // three the reader tests: one of the unused ones.
        if (flags == 0) flags = 0x20;
        bytes.u8(flags).u16(tile.underlay);
        if (!tile.overlays.empty()) {
            bytes.u8(static_cast<std::uint32_t>(tile.overlays.size()));
            for (const TileOverlay& overlay : tile.overlays) {
                bytes.u16(overlay.id);
                // An empty layer beneath a filled one is written as a bare zero id, which keeps
                // the layers above it at their own level.
                if (overlay.id != 0) bytes.u8(packedTileShape(overlay.shape, overlay.rotation));
            }
        }
        // The number of layers is only in the flags. Each layer starts with its own length, so an
        // empty lower level costs one zero byte.
        for (const std::vector<TileLocation>& layer : tile.locations) {
            if (layer.size() > TileMaxLocationsPerLayer)
                RefuseWorldMapRecord("a location layer holds at most 255");
            bytes.u8(static_cast<std::uint32_t>(layer.size()));
            for (const TileLocation& location : layer)
                bytes.smartInt(location.id).u8(packedTileShape(location.shape, location.rotation));
        }
    }
    const std::vector<std::uint8_t> written = bytes.take();
    out.insert(out.end(), written.begin(), written.end());
}

std::vector<std::uint8_t> EncodeSquareTileFile(const SquareTileFileRecord& record) {
    // Three header bytes precede the 4096 tiles, so a square with nothing on it takes 4099 bytes.
    return encodeTileFile({record.type, record.targetSquareX, record.targetSquareY}, record.tiles,
                          TileFileSquareTiles);
}

std::vector<std::uint8_t> EncodeZoneTileFile(const ZoneTileFileRecord& record) {
    return encodeTileFile({record.type, record.targetSquareX, record.targetSquareY,
                           record.targetZoneX, record.targetZoneY},
                          record.tiles, TileFileZoneTiles);
}

std::vector<std::uint8_t> EncodeWorldMapPng(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint32_t>& argb) {
    // Widening width first keeps the product from wrapping at 32 bits where size_t is 64 bits
    // wide; 65536 x 65536 would otherwise compare as 0.
    if (argb.size() != std::size_t{width} * height)
        RefuseWorldMapRecord("an image lists every pixel");
    std::vector<std::uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    for (const std::uint32_t pixel : argb) {
        // Alpha moves from the top byte to the end: 0xFF6B6B5A becomes 6B 6B 5A FF. A plain RGB
        // value has alpha 0 and would be fully transparent, so callers must set the top byte.
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                     static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)});
    }
    return BuildRgbaPng(width, height, rgba);
}

}  // namespace mrth::test
