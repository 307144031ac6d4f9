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
//      target zone too), then every tile's reads.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"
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
template <class Entry>
std::unique_ptr<Entry> entryFor(std::span<const std::uint8_t> file, std::uint8_t planes) {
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
    return entry;
}

template <class Entry>
void tileFile(std::span<const std::uint8_t> input) {
    if (input.empty()) return;
    const std::span<const std::uint8_t> file = input.subspan(1);
    auto entry = entryFor<Entry>(file, input[0]);
    mrth::ErrorStatus status;
    entry->unpackArea(*bufferOf(file), status);
    readTiles(*entry);
    entry->unloadTiles();
    readTiles(*entry);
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
