/*
 * Turns a cache into a built scene with collision maps: the archives are opened and installed
 * first, then the region's squares are read, decoded and built. Build makes a scene of its own and
 * BuildInto borrows the caller's; both then run open before build, because build reads the maps
 * archive and hands on the textures that open made. Both steps write process-wide state: the
 * generator's seed and the floor tint are put back when build ends, the palette stays as built,
 * and the destructor takes the texture provider away.
 */
#include "sceneview/CacheRegion.h"

#include <span>

#include "cachebuilder/SampleRegion.h"
#include "core/LcgRandom.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"
#include "tarnwick/morvith3/world/FloorDefinitions.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/TileBuilder.h"

namespace mrth::test {
namespace {

// A square's number times this is its first world tile: square 50 starts at tile 3200.
constexpr std::int32_t SquareTiles = 64;
constexpr std::int32_t Planes = 4;
constexpr std::int32_t DrawDistance = 40;
// The client's texture size. The palette's jitter and the floor tint step
// with the shared generator: fixed for the build, so that the region does
// not depend on what ran before.
constexpr std::int32_t TextureSize = 128;
constexpr double Brightness = CacheRegionBrightness;
constexpr std::int32_t BuildSeed = CacheRegionPaletteSeed;

// Unscoped, so that the names convert to the plain ids archive() takes. An id added here also
// belongs in the list open checks, since later code dereferences the archives without a test.
enum Archives : std::int32_t {
    Animations = 0,
    Skeletons = 1,
    Config = 2,
    Maps = 5,
    Models = 7,
    Sprites = 8,
    Textures = 9,
    Fonts = 13,
};

// A view and not a copy: the buffer must be non-null and outlive the span.
std::span<const std::uint8_t> BytesOf(const std::shared_ptr<tarnwick::Buffer>& buffer) {
    return {buffer->data(), static_cast<std::size_t>(buffer->readableEnd())};
}

}  // namespace

// A step is zero when the draw, state >> 15, lies in 13108..19660: 13108 x 5 = 65540 and 19660 x 5
// = 98300 both shift down to 2. The seed itself is not tested, only the two states that follow it;
// the smallest seed that passes is returned.
std::int32_t LcgSeedOfAStillTint() {
    const auto still = [](std::int32_t state) { return ((state >> 15) * 5 >> 15) == 2; };
    for (std::int32_t seed = 1;; ++seed) {
        const std::int32_t first = LcgStep(seed, LcgMultiplier);
        if (still(first) && still(LcgStep(first, LcgMultiplier))) return seed;
    }
}

std::unique_ptr<CacheRegion> CacheRegion::Build(const SampleCache& cache, std::string& error,
                                                const tarnwick::FloorTint* tint) {
    std::unique_ptr<CacheRegion> region(new CacheRegion());
    region->m_ownScene = std::make_unique<tarnwick::Scene>(Planes, Tiles, Tiles, DrawDistance);
    region->m_scene = region->m_ownScene.get();
    if (!region->open(cache, error) || !region->build(error, tint)) return nullptr;
    return region;
}

std::unique_ptr<CacheRegion> CacheRegion::BuildInto(tarnwick::Scene& scene,
                                                    const SampleCache& cache, std::string& error) {
    std::unique_ptr<CacheRegion> region(new CacheRegion());
    region->m_scene = &scene;
    // A failure in open leaves the caller's scene untouched; one in build comes after the scene
    // was cleared and may leave it partly filled.
    if (!region->open(cache, error) || !region->build(error, nullptr)) return nullptr;
    return region;
}

CacheRegion::~CacheRegion() {
    // Compared first, so that a provider someone else installed since then stays in place.
    if (tarnwick::Rasteriser3D::getTextureProvider() == m_textures)
        tarnwick::Rasteriser3D::setTextureProvider(nullptr);
    // The definitions let go of the archives before these go.
    m_definitions.reset();
}

bool CacheRegion::open(const SampleCache& cache, std::string& error) {
    m_archives = std::make_unique<SampleCacheArchives>(cache);
    for (const std::int32_t id :
         {Animations, Skeletons, Config, Maps, Models, Sprites, Textures, Fonts}) {
        if (archive(id) == nullptr) {
            error = "the cache has no archive " + std::to_string(id) + " whose index decodes";
            return false;
        }
    }
    m_definitions = std::make_unique<tarnwick::ConfigDefinitionServices>();
    tarnwick::DefinitionArchives archives;
    archives.config = archive(Config);
    archives.animations = archive(Animations);
    archives.skeletons = archive(Skeletons);
    archives.models = archive(Models);
    archives.sprites = archive(Sprites);
    archives.fonts = archive(Fonts);
    m_definitions->setArchives(archives);
    m_textures = std::make_shared<tarnwick::TextureProvider>(
        *archive(Textures), *archive(Sprites), tarnwick::TextureProvider::DefaultCapacity, Brightness,
        TextureSize);
    tarnwick::Rasteriser3D::setTextureProvider(m_textures);
    return true;
}

bool CacheRegion::build(std::string& error, const tarnwick::FloorTint* tint) {
    const std::int32_t seed = LcgSeed();
    const tarnwick::FloorTint savedTint = tarnwick::floorTint();
    // Set before the palette is built, because its jitter already draws from the generator; the
    // tiles built later carry on from wherever the draws have got to.
    SetLcgSeed(BuildSeed);
    tarnwick::floorTint() = tarnwick::FloorTint{};
    tarnwick::Rasteriser3D::initTables();
    tarnwick::Rasteriser3D::buildHslPalette(Brightness);

    m_scene->clear();
    tarnwick::resetTerrainGrids();
    for (tarnwick::CollisionMap& map : m_collision) map.reset();
    tarnwick::Archive& maps = *archive(Maps);
    const auto file = [&maps, &error](char prefix, const SampleRegionSquare& square,
                                      const tarnwick::XteaKey* key,
                                      std::shared_ptr<tarnwick::Buffer>& out) {
        const std::string name =
            prefix + std::to_string(square.x) + "_" + std::to_string(square.y);
        const std::int32_t group = maps.getGroupId(name);
        if (group < 0 || maps.getFile(out, group, 0, key, true) != tarnwick::CacheResult::Ready ||
            !out) {
            error = "the maps archive has no " + name;
            return false;
        }
        return true;
    };
    bool built = true;
    for (const SampleRegionSquare& square : SampleRegionSquares) {
        std::shared_ptr<tarnwick::Buffer> terrain;
        // The && stops all reading after the first failure, so error keeps the reason of the
        // square that failed first. The offsets are the square's corner within the region: with a
        // base of 3184, square 50 would start at 3200 - 3184 = 16.
        built = built && file('m', square, nullptr, terrain) &&
                tarnwick::decodeTerrainSquare(BytesOf(terrain), square.x * SquareTiles - SampleRegionBaseX,
                                              square.y * SquareTiles - SampleRegionBaseY,
                                              SampleRegionBaseX, SampleRegionBaseY, m_collision);
    }
    // A second pass, so that the terrain of all squares is decoded before the first location is
    // placed.
    for (const SampleRegionSquare& square : SampleRegionSquares) {
        std::shared_ptr<tarnwick::Buffer> locations;
        built = built && file('l', square, &square.key, locations) &&
                tarnwick::decodeLocations(m_placed, BytesOf(locations),
                                          square.x * SquareTiles - SampleRegionBaseX,
                                          square.y * SquareTiles - SampleRegionBaseY, *m_scene,
                                          m_collision, 0);
    }
    if (built) {
        if (tint != nullptr) {
            tarnwick::floorTint() = *tint;
            // Seeded right before buildTiles, so that its first two draws add zero and the floors
            // take exactly the given tint.
            SetLcgSeed(LcgSeedOfAStillTint());
        }
        tarnwick::buildTiles(*m_scene, m_collision, tarnwick::ConfigFloorDefinitions{},
                             m_textures.get());
        m_scene->initPlane(0);
    } else if (error.empty()) {
        error = "a square of the region does not decode";
    }
    // Failures above fall through to here instead of returning early, so the seed and the tint are
    // restored either way.
    SetLcgSeed(seed);
    tarnwick::floorTint() = savedTint;
    return built;
}

}  // namespace mrth::test
