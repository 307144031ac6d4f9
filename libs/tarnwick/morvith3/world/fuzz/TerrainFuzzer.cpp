// Hostile terrain and environment files through the decoders, at positions
// in and around the region. The first byte chooses:
//   0: a terrain square at (b1, b2)
//   1: a terrain zone: plane b1, at (b2, b3), template plane b4 at (b5, b6),
//      rotation b7
//   2: an environment file at (b1, b2)
//   3: a terrain square at (b1, b2), then the tile build over it
// Positions are steps of 8 from -8; the file follows the header. Whatever
// the bytes, nothing is read past the file and the grids stay in range.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/scene/SceneBuildTarget.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/TileBuilder.h"

namespace {

using namespace mrth::tarnwick;

class CountingScene final : public SceneBuildTarget {
public:
    void addTile(const TileFloor& floor) override { m_sum += floor.heights[0] + floor.shape; }
    void setTileVisibleLevel(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void buildModels() override {}
    void setBridge(std::int32_t, std::int32_t) override {}
    void addOccluder(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t) override {}

private:
    std::int64_t m_sum = 0;
};

// Every id defined: a colour for most, a texture or none for some.
class FuzzFloors final : public FloorDefinitions {
public:
    FuzzFloors() {
        for (std::int32_t id = 0; id < 8; ++id) {
            m_underlays[static_cast<std::size_t>(id)].m_rgb = 0x102030 * (id + 1);
            m_underlays[static_cast<std::size_t>(id)].postProcess(true);
            FloorOverlayType& overlay = m_overlays[static_cast<std::size_t>(id)];
            overlay.m_rgb = id == 1 ? FloorOverlayType::NoColour : 0x302010 * (id + 1);
            if (id == 2) overlay.m_texture = 3;
            if (id == 3) overlay.m_secondaryRgb = 0x00FF00;
            overlay.m_hideUnderlay = id != 4;
            overlay.postProcess(true);
        }
    }
    const FloorUnderlayType* underlay(std::int32_t id) const override {
        return id >= 0 && id < 8 ? &m_underlays[static_cast<std::size_t>(id)] : nullptr;
    }
    const FloorOverlayType* overlay(std::int32_t id) const override {
        return id >= 0 && id < 8 ? &m_overlays[static_cast<std::size_t>(id)] : nullptr;
    }

private:
    std::array<FloorUnderlayType, 8> m_underlays;
    std::array<FloorOverlayType, 8> m_overlays;
};

std::int32_t position(std::uint8_t byte) {
    return (byte % 15) * 8 - 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t HeaderSize = 8;
    if (size < HeaderSize) return 0;
    // An exact-size copy, so a read past the file is a read past the block.
    const std::vector<std::uint8_t> file(data + HeaderSize, data + size);
    static CollisionMaps maps;
    resetTerrainGrids();
    for (CollisionMap& map : maps) map.reset();
    switch (data[0] & 3) {
        case 0:
            decodeTerrainSquare(file, position(data[1]), position(data[2]), 3000, 3000, maps);
            break;
        case 1:
            decodeZoneTerrain(file, data[1] & 7, position(data[2]), position(data[3]), data[4] & 7,
                              data[5] % 72 - 4, data[6] % 72 - 4, data[7] & 7, 6400, 6400, maps);
            break;
        case 2:
            decodeEnvironment(file, position(data[1]), position(data[2]));
            break;
        default: {
            decodeTerrainSquare(file, position(data[1]), position(data[2]), 3000, 3000, maps);
            static const FuzzFloors floors;
            CountingScene scene;
            buildTiles(scene, maps, floors, nullptr);
            break;
        }
    }
    return 0;
}
