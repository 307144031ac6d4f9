// Hostile world-map records through the decoders, then the reads that
// follow a decode. The first byte selects the record, as the seeds are
// laid out:
//   0: a "details" record, then the coordinate queries around its origin
//      and its bounds' corners;
//   1: a details record and a composite map: a flags byte (bit 0: take
//      hidden elements), the details record's length (255: the first third
//      of the rest), the details record, the composite map;
//   2, 3: a square's or a zone's tile file, for an entry of 0..255 planes
//      (the next byte) whose target is the file's own header (a refused
//      target zone too), then every tile's reads; then the square renderer
//      of an entry that decoded prepares the file's square at 1 and 2
//      pixels per tile (walls, doors, map scenes and icons of a few
//      location definitions), as the world map paints it.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cachebuilder/ConfigRecords.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/MapElementRecord.h"
#include "cachebuilder/WorldMapRecords.h"
#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapComposite.h"

namespace {

using namespace mrth::tarnwick;

// A buffer of exactly the bytes, so reads past them show.
std::shared_ptr<Buffer> bufferOf(std::span<const std::uint8_t> bytes) {
    auto buffer = SharedBuffer::create(bytes.size());
    if (!bytes.empty()) buffer->appendBytes(bytes.data(), bytes.size());
    buffer->setPosition(0);
    return buffer;
}

// A bound in squares as a tile, kept in range (the empty bounds are the
// extremes of int32).
std::int32_t tileOf(std::int32_t square, std::int32_t within) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{square} * 64 + within, INT32_MIN, INT32_MAX));
}

void query(const WorldmapAreaMetadata& area) {
    const Coord origin = area.origin();
    const std::int32_t xs[] = {origin.x, tileOf(area.minSquareX(), 0),
                               tileOf(area.maxSquareX(), 63), -1, 0};
    const std::int32_t ys[] = {origin.y, tileOf(area.minSquareY(), 0),
                               tileOf(area.maxSquareY(), 63), -1, 0};
    for (const std::int32_t x : xs) {
        for (const std::int32_t y : ys) {
            for (std::int32_t plane = 0; plane < 4; ++plane) {
                if (const auto shown = area.toDisplayCoord(plane, x, y))
                    static_cast<void>(area.fromDisplayCoord(shown->x, shown->y));
            }
            static_cast<void>(area.containsDisplayCoord(x, y));
            static_cast<void>(area.fromDisplayCoord(x, y));
        }
    }
    static_cast<void>(area.widthInTiles());
    static_cast<void>(area.heightInTiles());
}

void readTiles(const MapSquareData& entry) {
    std::uint64_t sum = 0;
    const auto add = [&sum](std::int32_t value) { sum += static_cast<std::uint32_t>(value); };
    for (std::int32_t x = 0; x < MapSquareData::SquareSide; ++x) {
        for (std::int32_t y = 0; y < MapSquareData::SquareSide; ++y) {
            add(entry.underlay(x, y));
            for (std::int32_t plane = 0; plane <= entry.planeCount(); ++plane) {
                add(entry.overlay(plane, x, y));
                add(entry.overlayShape(plane, x, y));
                add(entry.overlayRotation(plane, x, y));
                for (const MapLocation& location : entry.locations(plane, x, y)) {
                    add(location.id);
                    add(location.shape);
                }
            }
        }
    }
    static_cast<void>(sum);
}

// The entry a tile file claims to be for: its target read from the file.
// refused: the entry's own decoding failed (a target zone past the
// square), so the composite map would drop it.
template <class Entry>
std::unique_ptr<Entry> entryFor(std::span<const std::uint8_t> file, std::uint8_t planes,
                                bool& refused) {
    const auto at = [&](std::size_t i) { return i < file.size() ? file[i] : std::uint8_t{0}; };
    std::vector<std::uint8_t> bytes;
    if constexpr (std::is_same_v<Entry, MapZoneData>) {
        bytes = {1, 0, planes, 0, 50, 0, 50, 0, 0, 0, at(1), 0, at(2), at(3), at(4), 0, 0, 0, 0};
    } else {
        bytes = {0, 0, planes, 0, 50, 0, 50, 0, at(1), 0, at(2), 0, 0, 0, 0};
    }
    auto entry = std::make_unique<Entry>();
    mrth::ErrorStatus status;
    entry->unpack(*bufferOf(bytes), status);
    refused = status.Failed();
    return entry;
}

// What the painting reads besides the tile file, made once: locations 0
// to 7 (walls, a door, map scenes 0, 46 and 52, icons, one with variants),
// two map elements, an overlay definition, a small map-scene set, a ground
// archive of two textures and the masks of both sizes.
struct PaintWorld {
    PaintWorld()
        : config(definitions(), 2, ArchiveOptions{.discardPacked = true}),
          sprites({{0, 0, {0}}}, 8, ArchiveOptions{}),
          ground(mrth::test::NamedIndex{}, textures(), 20, ArchiveOptions{}) {
        setLocTypeArchives(&config.archive(), nullptr, false);
        loadMapElementTypes(config.archive(), sprites.archive());
        loadFloorOverlayTypes(config.archive());
        auto scene = std::make_shared<IndexedSprite>();
        scene->m_width = scene->m_height = scene->m_fullWidth = scene->m_fullHeight = 2;
        scene->m_indices = {1, 0, 0, 1};
        auto palette = mrth::SharedArray<std::uint32_t>::Make(2);
        palette[1] = 0xFF406080u;
        scene->m_palette = palette;
        mapScenes.resize(53);
        for (const std::size_t id : {0, 46, 52}) mapScenes[id] = scene;
        for (OverlayShapeMasks& set : masks) set.get();
    }

    static std::vector<mrth::test::ConfigFile> definitions() {
        using mrth::test::LocTypeRecord;
        std::vector<mrth::test::ConfigFile> files;
        LocTypeRecord locs[8];
        locs[0].interactive = 0;
        locs[1].interactive = 1;
        locs[2].mapSceneId = 0;
        locs[3].mapSceneId = 46;
        locs[4].mapSceneId = 52;
        locs[5].mapElementId = 0;
        locs[6].mapElementId = 1;
        locs[7].transforms = mrth::test::TransformList{0xFFFF, 3, std::nullopt, {5, 6, 0xFFFF}};
        for (std::int32_t id = 0; id < 8; ++id)
            files.push_back({ConfigGroups::Loc, id, mrth::test::EncodeLocType(locs[id])});
        mrth::test::MapElementRecord element;
        element.name = "Label";
        element.textSize = 1;
        files.push_back({ConfigGroups::MapElement, 0, mrth::test::EncodeMapElement(element)});
        files.push_back({ConfigGroups::MapElement, 1, mrth::test::EncodeMapElement({})});
        mrth::test::FloorOverlayRecord overlay;
        overlay.rgb = 0x2A5CB8;
        files.push_back({ConfigGroups::FloorOverlay, 0, mrth::test::EncodeFloorOverlay(overlay)});
        return files;
    }

    static std::vector<mrth::test::InMemoryGroup> textures() {
        const std::vector<std::uint32_t> pixels(64 * 64, 0xFF4A7A32u);
        const std::vector<std::uint8_t> png = mrth::test::EncodeWorldMapPng(64, 64, pixels);
        return {{0, "", {{0, "", png}}}, {1, "", {{0, "", png}}}};
    }

    mrth::test::InMemoryArchive config;
    mrth::test::InMemoryArchive sprites;
    mrth::test::InMemoryArchive ground;
    MapSceneSprites mapScenes;
    OverlayShapeMasks masks[2] = {OverlayShapeMasks(1), OverlayShapeMasks(2)};
};

// The renderer of the entry's target square prepares the file's square
// (asked twice: the file arrives on the second request).
template <class Entry>
void paint(std::shared_ptr<Entry> entry, std::span<const std::uint8_t> file) {
    static PaintWorld world;
    mrth::test::InMemoryArchive geography(
        mrth::test::NamedIndex{}, {{0, "", {{0, "", {file.begin(), file.end()}}}}}, 18,
        ArchiveOptions{.discardUnpacked = true});
    MapSquareRenderer renderer(entry->targetSquareX(), entry->targetSquareY(), 0x203A50, nullptr);
    if constexpr (std::is_same_v<Entry, MapZoneData>) {
        const std::shared_ptr<MapZoneData> zones[] = {entry};
        renderer.setZones(zones, {});
    } else {
        renderer.setSquareData(entry, {});
    }
    for (std::int32_t size = 1; size <= 2; ++size) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            renderer.prepare(size, world.masks[size - 1], world.mapScenes, geography.archive(),
                             world.ground.archive(), nullptr);
        }
    }
    static_cast<void>(renderer.getAllElements());
    SquareImageCache::instance().clear();
}

template <class Entry>
void tileFile(std::span<const std::uint8_t> input) {
    if (input.empty()) return;
    const std::span<const std::uint8_t> file = input.subspan(1);
    bool refused = false;
    auto entry = entryFor<Entry>(file, input[0], refused);
    mrth::ErrorStatus status;
    entry->unpackArea(*bufferOf(file), status);
    readTiles(*entry);
    entry->unloadTiles();
    readTiles(*entry);
    if (!refused) paint(std::shared_ptr<Entry>(entryFor<Entry>(file, input[0], refused)), file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> body(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            WorldmapAreaMetadata area;
            mrth::ErrorStatus status;
            area.unpack(*bufferOf(body), 0, status);
            query(area);
            break;
        }
        case 1: {
            if (body.size() < 2) break;
            const std::span<const std::uint8_t> rest = body.subspan(2);
            const std::size_t split =
                body[1] == 255 ? rest.size() / 3 : std::min<std::size_t>(body[1], rest.size());
            WorldMapComposite composite;
            mrth::ErrorStatus status;
            WorldMapAreaData::unpackCompositeMap(composite, *bufferOf(rest.first(split)),
                                                 *bufferOf(rest.subspan(split)), 1,
                                                 (body[0] & 1) != 0, status);
            query(composite);
            for (const auto& element : composite.m_elements)
                static_cast<void>(element->hitTest(element->m_displayCoord.x, 0));
            break;
        }
        case 2:
            tileFile<MapSquareData>(body);
            break;
        default:
            tileFile<MapZoneData>(body);
            break;
    }
    return 0;
}
