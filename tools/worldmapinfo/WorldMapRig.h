#pragma once
// A world-map area drawn as the world map draws it, away from the client:
// the archives, the definitions loaded from them (location, map element
// and floor overlay types: process-wide tables, so one rig at a time), the
// label fonts (font ids 3, 4, 5 for sizes 0, 1, 2) and the map-scene set,
// over either the builder-made area (WorldMapFixture.h) or a cache's first
// area (the local world's sample area, with no map scenes: the program's
// set is empty).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/SampleCache.h"
#include "tarnwick/morvith3/worldmap/WorldMapAssets.h"

namespace mrth::tarnwick {
class Archive;
class TextureProvider;
class WorldMapAreaData;
}  // namespace mrth::tarnwick

namespace mrth::test {

class InMemoryArchive;
class SampleCacheArchives;

// The palette the rig draws with: what a program trial gives its client
// before the map loads (the palette's build is jittered by the shared
// generator, which the seed fixes).
inline constexpr double WorldMapCardBrightness = 0.8;
inline constexpr std::int32_t WorldMapCardPaletteSeed = 4242;

struct WorldMapImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // ARGB, row-major
};

class WorldMapRig {
public:
    // Over the builder-made area.
    WorldMapRig();
    // Over the first area of a cache's world-map archive; null with the
    // reason when an archive is missing or the archive has no area.
    [[nodiscard]] static std::unique_ptr<WorldMapRig> FromCache(const SampleCache& cache,
                                                                std::string& error);
    ~WorldMapRig();
    WorldMapRig(const WorldMapRig&) = delete;
    WorldMapRig& operator=(const WorldMapRig&) = delete;

    // A new area data, loaded with the hidden elements or not; whether it
    // loaded.
    bool load(bool includeHidden = false);
    tarnwick::WorldMapAreaData& area() { return *m_area; }
    const std::string& areaName() const { return m_areaName; }
    tarnwick::Archive& worldMapArchive() { return *m_worldMap; }
    tarnwick::Archive& geographyArchive() { return *m_geography; }
    tarnwick::Archive& groundArchive() { return *m_ground; }
    // The builder-made area's archives by id (2, 8, 18, 19, 20), for tests
    // that hold back a group; null over a cache.
    InMemoryArchive* fixtureArchive(std::int32_t id);
    const tarnwick::WorldMapFonts& fonts() const { return m_fonts; }
    const tarnwick::MapSceneSprites& mapScenes() const { return m_mapScenes; }
    // The floor textures' colours (null over a cache without textures).
    tarnwick::TextureProvider* textures() { return m_textures.get(); }

    // The view tiles (left, bottom) to (right, top) in a width x height
    // image: black, the squares, then their elements (none hidden); drawn
    // frame after frame (as the map would be) until no square is left to
    // paint, since a square's files arrive a frame after they are asked.
    [[nodiscard]] WorldMapImage drawView(std::int32_t left, std::int32_t bottom,
                                         std::int32_t right, std::int32_t top, std::int32_t width,
                                         std::int32_t height);
    // The whole area at a number of pixels per tile.
    [[nodiscard]] WorldMapImage drawArea(std::int32_t pixelsPerTile);

private:
    WorldMapRig(std::unique_ptr<SampleCacheArchives> archives, std::string areaName);
    void installDefinitions(tarnwick::Archive& config, tarnwick::Archive& sprites);

    std::map<std::int32_t, std::unique_ptr<InMemoryArchive>> m_ownArchives;
    std::unique_ptr<SampleCacheArchives> m_cacheArchives;
    std::unique_ptr<tarnwick::TextureProvider> m_textures;
    tarnwick::Archive* m_worldMap = nullptr;
    tarnwick::Archive* m_geography = nullptr;
    tarnwick::Archive* m_ground = nullptr;
    tarnwick::WorldMapFonts m_fonts;
    tarnwick::MapSceneSprites m_mapScenes;
    std::string m_areaName;
    std::unique_ptr<tarnwick::WorldMapAreaData> m_area;
};

// The sizes worldmapinfo --draw writes and the tests compare, pixels per
// tile.
inline constexpr std::int32_t CardPixelsPerTile[] = {1, 4, 8};

// An 8-bit RGBA PNG of the image.
[[nodiscard]] std::vector<std::uint8_t> WorldMapImagePng(const WorldMapImage& image);

// The image against the golden PNG at path (rewritten first when
// MRTH_UPDATE_GOLDEN=1): empty when they are the same, else what differs
// (the size, or the first few pixels and the count).
[[nodiscard]] std::string WorldMapImageAgainstGolden(const std::string& path,
                                                     const WorldMapImage& image);

// The square image cache's figures, one line.
[[nodiscard]] std::string SquareImageCacheReport();

}  // namespace mrth::test
