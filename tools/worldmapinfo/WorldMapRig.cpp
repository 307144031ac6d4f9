/*
 * Draws world-map areas into plain pixel images, over the builder-made fixture or over a cache
 * that has been read. Either constructor sets the three world-map archives and the label fonts and
 * installs the definitions; load then builds the area from them, and the draw methods repeat
 * frames until the square image cache takes in nothing new. The definitions and that cache are
 * process-wide and the destructor empties them, so one rig must be gone before the next is made.
 * The free functions encode an image, compare it with a golden file and print the cache's figures.
 */
#include "worldmapinfo/WorldMapRig.h"

#include <cinttypes>
#include <cstdio>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "core/LcgRandom.h"
#include "core/SharedArray.h"
#include "pixtestcard/TestCard.h"
#include "testsupport/GoldenFile.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FontManager.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/SpriteLoader.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "worldmapinfo/WorldMapFixture.h"

namespace mrth::test {
namespace {

using namespace tarnwick;

// All but the texture archive are required by FromCache; without that one the rig has no texture
// provider.
constexpr std::int32_t ConfigArchive = 2;
constexpr std::int32_t SpriteArchive = 8;
constexpr std::int32_t TextureArchive = 9;
constexpr std::int32_t FontArchive = 13;
constexpr std::int32_t GeographyArchive = 18;
constexpr std::int32_t WorldMapArchive = 19;
constexpr std::int32_t GroundArchive = 20;
// Label sizes 0, 1, 2 take the client's fonts 3, 4, 5.
constexpr std::int32_t LabelFontIds[] = {3, 4, 5};
constexpr std::int32_t SquareTiles = 64;
// The client's texture size and the brightness of its default settings.
constexpr std::int32_t RigTextureSize = 128;
// Frames a view is drawn at most before its squares have all arrived.
constexpr std::int32_t RigMaxFrames = 8;

// As the client opens the world-map archives: files move out when taken.
constexpr ArchiveOptions WorldMapArchiveOptions{.discardUnpacked = true};

}  // namespace

WorldMapRig::WorldMapRig() : m_areaName(WorldMapFixture::InternalName) {
    const WorldMapFixture& fixture = BuilderWorldMap();
    // The definitions as the config archive's tests open it.
    constexpr ArchiveOptions ConfigOptions{.discardPacked = true};
    auto config = std::make_unique<InMemoryArchive>(fixture.config, ConfigArchive, ConfigOptions);
    auto sprites = std::make_unique<InMemoryArchive>(fixture.sprites, SpriteArchive, ConfigOptions);
    // The world-map archives get a named index because areas are found by group and file names,
    // such as "details" and the internal name. The definitions above are opened without one.
    auto worldMap =
        std::make_unique<InMemoryArchive>(NamedIndex{}, fixture.worldMap, WorldMapArchive, WorldMapArchiveOptions);
    auto geography = std::make_unique<InMemoryArchive>(NamedIndex{}, fixture.geography, GeographyArchive,
                                                       WorldMapArchiveOptions);
    auto ground =
        std::make_unique<InMemoryArchive>(NamedIndex{}, fixture.ground, GroundArchive, WorldMapArchiveOptions);
    // These pointers stay good when the owners move into the map below, since moving a unique_ptr
    // leaves the archive where it is.
    m_worldMap = &worldMap->archive();
    m_geography = &geography->archive();
    m_ground = &ground->archive();
    // The location types go on reading from the config archive after this call, which is one
    // reason the rig keeps its archives until it is destroyed.
    installDefinitions(config->archive(), sprites->archive());
    for (std::int32_t size = 0; size < 3; ++size) {
        const SampleFontFiles font = SampleFont(LabelFontIds[size]);
        m_fonts[size] = decodeFont(EncodeSpriteArchive(font.glyphs), font.metrics);
    }
    m_mapScenes = FixtureMapScenes();
    m_ownArchives[ConfigArchive] = std::move(config);
    m_ownArchives[SpriteArchive] = std::move(sprites);
    m_ownArchives[WorldMapArchive] = std::move(worldMap);
    m_ownArchives[GeographyArchive] = std::move(geography);
    m_ownArchives[GroundArchive] = std::move(ground);
}

// Dereferences the config, sprite and font archives without a test, so it relies on FromCache
// having checked them.
WorldMapRig::WorldMapRig(std::unique_ptr<SampleCacheArchives> archives, std::string areaName)
    : m_cacheArchives(std::move(archives)), m_areaName(std::move(areaName)) {
    SampleCacheArchives& cache = *m_cacheArchives;
    m_worldMap = cache.archive(WorldMapArchive);
    m_geography = cache.archive(GeographyArchive);
    m_ground = cache.archive(GroundArchive);
    Archive& sprites = *cache.archive(SpriteArchive);
    installDefinitions(*cache.archive(ConfigArchive), sprites);
    FontManager fonts(sprites, *cache.archive(FontArchive));
    FontManager::FontMap loaded;
    fonts.loadFonts(loaded, LabelFontIds);
    for (std::int32_t size = 0; size < 3; ++size) {
        const auto found = loaded.find(LabelFontIds[size]);
        // A font that did not load leaves its label size empty, and the other sizes keep their
        // places.
        if (found != loaded.end()) m_fonts[size] = found->second;
    }
    // The one archive that may be absent. The provider refers to the sprites too, and both live in
    // m_cacheArchives.
    if (Archive* textures = cache.archive(TextureArchive)) {
        m_textures = std::make_unique<TextureProvider>(
            *textures, sprites, TextureProvider::DefaultCapacity, WorldMapCardBrightness, RigTextureSize);
    }
}

std::unique_ptr<WorldMapRig> WorldMapRig::FromCache(const SampleCache& cache, std::string& error) {
    auto archives = std::make_unique<SampleCacheArchives>(
        cache, std::vector<std::int32_t>{ConfigArchive, SpriteArchive, TextureArchive, FontArchive,
                                         GeographyArchive, WorldMapArchive, GroundArchive});
    // The texture archive is left out of this list on purpose of the test in the constructor,
    // which accepts its absence.
    for (const std::int32_t id : {ConfigArchive, SpriteArchive, FontArchive, GeographyArchive,
                                  WorldMapArchive, GroundArchive}) {
        if (archives->archive(id) == nullptr) {
            error = "archive " + std::to_string(id) + " is missing or its index does not decode";
            return nullptr;
        }
    }
    Archive& worldMap = *archives->archive(WorldMapArchive);
    const std::int32_t details = worldMap.getGroupId("details");
    std::vector<std::int32_t> areas;
    // Unknown group, unreadable file list and empty list all end here, so taking the front id
    // below is valid.
    if (details < 0 || worldMap.getFileIds(areas, details) != CacheResult::Ready || areas.empty()) {
        error = "the world-map archive has no area";
        return nullptr;
    }
    // The internal name is the details file's name: read it from the
    // record's first field.
    std::vector<std::uint8_t> record;
    if (!ReadArchiveFile(worldMap, details, areas.front(), record)) {
        error = "the first area's details file is not there";
        return nullptr;
    }
    std::string name;
    // The name ends at the first zero byte: the letters of "village" followed by 0 give those
    // seven letters. A record without a zero byte would be taken whole.
    for (const std::uint8_t byte : record) {
        if (byte == 0) break;
        name += static_cast<char>(byte);
    }
    return std::unique_ptr<WorldMapRig>(new WorldMapRig(std::move(archives), std::move(name)));
}

// The area goes first because it was built over the archives, fonts and map scenes. The shared
// tables are emptied while the archives still exist, as members are destroyed only after this
// body. Clearing the image cache keeps squares painted by this rig from turning up in the next
// one.
WorldMapRig::~WorldMapRig() {
    m_area.reset();
    SquareImageCache::instance().clear();
    unloadMapElementTypes();
    floorOverlayTable().clear();
    setLocTypeArchives(nullptr, nullptr, false);
}

// Only the fixture constructor fills this map, so a rig made from a cache returns null for every
// id. The rig keeps ownership of what it returns.
InMemoryArchive* WorldMapRig::fixtureArchive(std::int32_t id) {
    const auto found = m_ownArchives.find(id);
    return found == m_ownArchives.end() ? nullptr : found->second.get();
}

void WorldMapRig::installDefinitions(Archive& config, Archive& sprites) {
    // Seeded right before the brightness is applied, so that any random numbers drawn there are
    // the same in each run and images can be compared with golden files.
    SetLcgSeed(WorldMapCardPaletteSeed);
    Rasteriser3D::setBrightness(WorldMapCardBrightness);
    installSpriteLoader(nullptr);
    setLocTypeArchives(&config, nullptr, false);
    loadMapElementTypes(config, sprites);
    loadFloorOverlayTypes(config);
}

bool WorldMapRig::load(bool includeHidden) {
    // Each call starts from a new area, so loading again with the other includeHidden value keeps
    // nothing of the previous one. The texture pointer is null for the fixture.
    m_area = std::make_unique<WorldMapAreaData>(m_mapScenes, m_fonts, *m_geography, *m_ground,
                                                m_textures.get());
    m_area->load(*m_worldMap, m_areaName, includeHidden);
    return m_area->isLoaded();
}

// The first four arguments bound the view in tiles of the area's grid, the last two give the image
// in pixels; their ratio is the scale. Without a loaded area no frame is drawn.
WorldMapImage WorldMapRig::drawView(std::int32_t left, std::int32_t bottom, std::int32_t right,
                                    std::int32_t top, std::int32_t width, std::int32_t height) {
    WorldMapImage image;
    image.width = width;
    image.height = height;
    auto pixels = SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(width) *
                                                   static_cast<std::size_t>(height));
    SoftwarePixToolkit toolkit(pixels, width, height);
    if (m_area) {
        const SquareImageCache& cache = SquareImageCache::instance();
        for (std::int32_t frame = 0; frame < RigMaxFrames; ++frame) {
            // Files asked for in one frame can arrive in a later one, so frames repeat until one
            // adds no square image. The first frame is exempt, and at the frame limit the image is
            // returned as it stands.
            const std::uint64_t painted = cache.statistics().puts;
            // Wiped each time, so the result holds the last frame alone and blended icons do not
            // build up over earlier ones.
            toolkit.FillRect(0, 0, width, height, 0);
            m_area->draw(left, bottom, right, top, 0, width, height, toolkit);
            // Drawn after the squares so that icons and labels lie on top of them.
            m_area->drawElements(left, bottom, right, top, 0, width, height, {}, {}, 0, 1, false,
                                 toolkit);
            if (frame > 0 && cache.statistics().puts == painted) break;
        }
    }
    image.pixels.assign(pixels.data(), pixels.data() + pixels.size());
    return image;
}

// The whole grid at one scale: 3 x 2 squares are 192 x 128 tiles, which at 4 pixels per tile makes
// 768 x 512 pixels. Before load both counts are 0 and so is the image's size.
WorldMapImage WorldMapRig::drawArea(std::int32_t pixelsPerTile) {
    const std::int32_t columns = m_area ? m_area->gridColumns() : 0;
    const std::int32_t rows = m_area ? m_area->gridRows() : 0;
    return drawView(0, 0, columns * SquareTiles, rows * SquareTiles,
                    columns * SquareTiles * pixelsPerTile, rows * SquareTiles * pixelsPerTile);
}

std::vector<std::uint8_t> WorldMapImagePng(const WorldMapImage& image) {
    return ArgbPng(image.width, image.height, image.pixels);
}

// An empty result means the image matches. Decoded pixels are compared, not PNG bytes, so a golden
// file encoded differently still matches.
std::string WorldMapImageAgainstGolden(const std::string& path, const WorldMapImage& image) {
    const std::vector<std::uint8_t> png = WorldMapImagePng(image);
    const std::string golden = GoldenText(path, std::string(png.begin(), png.end()));
    if (golden.empty()) return path + " cannot be read";
    const std::vector<std::uint32_t> expected = PngArgb(
        std::vector<std::uint8_t>(golden.begin(), golden.end()), image.width, image.height);
    // The counts must agree before the loop indexes both arrays with one index.
    if (expected.size() != image.pixels.size()) {
        return path + " is not " + std::to_string(image.width) + " x " +
               std::to_string(image.height);
    }
    std::string out;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The counter rises only for differing pixels, because the first test stops the expression
        // when they are equal. The first five are described and the rest merely counted: 7
        // differences give five lines and then a total of 7.
        if (image.pixels[i] == expected[i] || differing++ >= 5) continue;
        char line[128];
        // The index runs row by row, so in an image 192 wide index 200 is pixel (8, 1).
        std::snprintf(line, sizeof line, "pixel (%zu, %zu) %08x where the golden has %08x\n",
                      i % static_cast<std::size_t>(image.width),
                      i / static_cast<std::size_t>(image.width), image.pixels[i], expected[i]);
        out += line;
    }
    if (differing > 0) out += std::to_string(differing) + " pixels differ from " + path;
    return out;
}

std::string SquareImageCacheReport() {
    // Entries, bytes and remaining budget describe the present state, while the other figures are
    // running counts for the shared cache, not for one rig.
    const SquareImageCache::Statistics s = SquareImageCache::instance().statistics();
    char text[256];
    std::snprintf(text, sizeof text,
                  "square images: %zu held, %" PRId64 " bytes, %" PRId64
                  " of the budget left; %" PRIu64 " painted, %" PRIu64 " hits, %" PRIu64
                  " misses, %" PRIu64 " dropped for the budget, %" PRIu64 " aged out",
                  s.entries, s.bytesHeld, s.remainingBudget, s.puts, s.hits, s.misses, s.evicted,
                  s.agedOut);
    return text;
}

}  // namespace mrth::test
