/*
 * Builds the sample map squares into a scene and paints one plane of it as a top-down image. The
 * build runs in a fixed order: palette, emptied scene and grids, terrain, optional locations, then
 * the tiles, which read their colours from the sample floor and texture sources defined here.
 * Terrain grids, palette, floor tint and random generator are shared by the whole program, so each
 * build sets them up again and two builds must not overlap. Painting only reads the finished
 * scene.
 */
#include "regionminimap/RegionMinimap.h"

#include <map>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleModels.h"
#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/TerrainRecord.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "core/LcgRandom.h"
#include "pixtestcard/TestCard.h"
#include "sceneview/CacheRegion.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TextureColourSource.h"
#include "tarnwick/morvith3/world/CollisionMap.h"
#include "tarnwick/morvith3/world/FloorDefinitions.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/TileBuilder.h"

namespace mrth::test {
namespace {

using tarnwick::FloorOverlayType;
using tarnwick::FloorUnderlayType;

constexpr std::int32_t Tiles = 104;

// The sample definitions as the client decodes them.
class SampleFloors final : public tarnwick::FloorDefinitions {
public:
    // Fills the gaps first, then the real records. If the last underlay id is 5 and only 2 and 5
    // have records, the first loop makes empty entries 0 to 4 and the later loop fills 2 and 5. An
    // id past the last one has no entry, so the lookups return null for it.
    SampleFloors() {
        const SampleDefinitions& sample = SampleConfigDefinitions();
        // The config table holds a record for every id below its size; the
        // ones the sample leaves out decode as empty records.
        for (std::int32_t id = 0;
             !sample.underlays.empty() && id < sample.underlays.rbegin()->first; ++id) {
            m_underlays[id].postProcess(true);
        }
        for (std::int32_t id = 0; !sample.overlays.empty() && id < sample.overlays.rbegin()->first;
             ++id) {
            m_overlays[id].postProcess(true);
        }
        for (const auto& [id, record] : sample.underlays) {
            FloorUnderlayType& type = m_underlays[id];
            type.m_rgb = static_cast<std::int32_t>(record.rgb.value_or(0));
            // Runs again for an id the gap loop already processed, because its fields have changed
            // since then.
            type.postProcess(true);
        }
        for (const auto& [id, record] : sample.overlays) {
            FloorOverlayType& type = m_overlays[id];
            type.m_rgb = static_cast<std::int32_t>(record.rgb.value_or(0));
            // -1 marks a missing texture, since 0 is an id that the texture colours below accept.
            type.m_texture = record.texture ? *record.texture : -1;
            type.m_hideUnderlay = record.hideUnderlay;
            type.m_secondaryRgb =
                record.secondaryRgb ? static_cast<std::int32_t>(*record.secondaryRgb) : -1;
            type.postProcess(true);
        }
    }
    const FloorUnderlayType* underlay(std::int32_t id) const override {
        const auto found = m_underlays.find(id);
        return found == m_underlays.end() ? nullptr : &found->second;
    }
    const FloorOverlayType* overlay(std::int32_t id) const override {
        const auto found = m_overlays.find(id);
        return found == m_overlays.end() ? nullptr : &found->second;
    }

private:
    std::map<std::int32_t, FloorUnderlayType> m_underlays;
    std::map<std::int32_t, FloorOverlayType> m_overlays;
};

// The sample definitions and models, as the client's config and models
// archives hold them; they stay installed for the drawing that follows.
void InstallSampleDefinitions() {
    // The archives are static because the setters below receive pointers to them, which must stay
    // valid after this function returns. They are built on the first call, and later calls install
    // the same ones again.
    static InMemoryConfigArchive config{SampleConfigFiles()};
    static const std::vector<ConfigFile> modelFiles = [] {
        std::vector<ConfigFile> files;
        for (const std::int32_t id : SampleModelIds()) files.push_back({id, 0, SampleModelFile(id)});
        return files;
    }();
    static InMemoryConfigArchive models{modelFiles, 7};
    tarnwick::setLocTypeArchives(&config.archive(), &models.archive(), false);
    tarnwick::setNpcTypeArchives(&config.archive(), &models.archive());
}

// Pairs location file i with map square i and stops at the shorter list. The offsets are in tiles,
// 64 to a square, relative to the region's base: were the base 3200, square 50 would start at 0
// and square 51 at 64. A failure returns at once and does not undo the squares already placed.
bool PlaceSampleLocations(tarnwick::Scene& scene, tarnwick::CollisionMaps& maps) {
    InstallSampleDefinitions();
    const std::vector<RegionGroupFile> files = SampleRegionLocationFiles();
    for (std::size_t i = 0; i < files.size() && i < SampleRegionSquares.size(); ++i) {
        const std::int32_t localX = SampleRegionSquares[i].x * 64 - SampleRegionBaseX;
        const std::int32_t localY = SampleRegionSquares[i].y * 64 - SampleRegionBaseY;
        std::vector<tarnwick::LocRef> placed;
        if (!tarnwick::decodeLocations(placed, files[i].data, localX, localY, scene, maps, 0))
            return false;
    }
    return true;
}

// The builder's texture records' average colours, as the client's texture
// provider gives them (0 for a texture it does not have).
class SampleTextureColours final : public tarnwick::TextureColourSource {
public:
    std::int32_t getAverageColour(std::int32_t texture) override {
        // The id is the record's index. The sign is tested before the cast, which would turn a
        // negative id into a huge one.
        if (texture < 0 || static_cast<std::size_t>(texture) >= m_records.size()) return 0;
        return m_records[static_cast<std::size_t>(texture)].averageColour;
    }

private:
    std::vector<TextureRecord> m_records = SampleTextures();
};

}  // namespace

bool BuildSampleRegion(tarnwick::Scene& scene, SampleLocations locations,
                       const SampleRegionColours* colours) {
    tarnwick::Rasteriser3D::initTables();
    if (colours != nullptr) {
        // The seed comes before the brightness because building the palette takes steps of the
        // generator.
        SetLcgSeed(colours->paletteSeed);
        tarnwick::Rasteriser3D::setBrightness(colours->brightness);
    } else {
        tarnwick::Rasteriser3D::buildHslPalette(0.8);
    }
    scene.clear();
    // The grids are not part of the scene, so clearing the scene leaves the previous build's
    // terrain in them.
    tarnwick::resetTerrainGrids();
    // The collision maps serve this build alone: the decoders and the tile builder share them, and
    // they are dropped on return.
    tarnwick::CollisionMaps maps;
    for (tarnwick::CollisionMap& map : maps) map.reset();
    const auto files = SampleMapSquareFiles();
    const auto squares = SampleMapSquares();
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const std::int32_t localX = squares[i].first * 64 - SampleRegionBaseX;
        const std::int32_t localY = squares[i].second * 64 - SampleRegionBaseY;
        // A failed square leaves the scene and grids partly filled, so after false the scene
        // should be cleared or built again before use.
        if (!tarnwick::decodeTerrainSquare(files[i].data, localX, localY, SampleRegionBaseX,
                                           SampleRegionBaseY, maps)) {
            return false;
        }
    }
    if (locations == SampleLocations::Place && !PlaceSampleLocations(scene, maps)) return false;
    const SampleFloors floors;
    if (colours != nullptr) {
        tarnwick::floorTint() = colours->tint;
        // Reseeding has to stay after the palette and the locations and close to buildTiles. Any
        // generator step taken in between would change the step that the build adds to the tint.
        SetLcgSeed(LcgSeedOfAStillTint());
    }
    SampleTextureColours textures;
    tarnwick::buildTiles(scene, maps, floors, &textures);
    scene.initPlane(0);
    return true;
}

std::vector<std::uint32_t> PaintRegionMinimap(const tarnwick::Scene& scene, std::int32_t plane,
                                              std::int32_t block) {
    const std::int32_t side = Tiles * block;
    // The sides are widened before they are multiplied, so the product is not limited to 32 bits.
    std::vector<std::uint32_t> image(static_cast<std::size_t>(side) *
                                     static_cast<std::size_t>(side));
    for (std::int32_t x = 0; x < Tiles; ++x) {
        for (std::int32_t y = 0; y < Tiles; ++y) {
            // Index of the tile's top-left pixel. Rows run down while y runs north, so y is
            // flipped: with 4-pixel blocks the side is 416, tile (0, 103) starts at 0 and tile (0,
            // 0) at 412 x 416 = 171392, the start of row 412.
            const std::int32_t first = (Tiles - 1 - y) * block * side + x * block;
            scene.drawTileMinimap(image, first, side, block, plane, x, y);
        }
    }
    return image;
}

std::vector<std::uint8_t> SampleRegionMinimapPng() {
    tarnwick::Scene scene(4, Tiles, Tiles, 25);
    // An empty result is how the caller learns that the region did not build.
    if (!BuildSampleRegion(scene)) return {};
    constexpr std::int32_t Block = 4;
    return ArgbPng(Tiles * Block, Tiles * Block, PaintRegionMinimap(scene, 0, Block));
}

}  // namespace mrth::test
