/*
 * Draws the minimap component as a logged-in client would show it, without running a client.
 * Construction builds one of two worlds, then fills a stand-alone host with the scene, tile flags,
 * player, NPCs and ground items that the minimap asks for. Each frame call changes only the yaw
 * and the walk flag, draws into a new raster and keeps the pixels inside the component's mask. The
 * scene, host and sprites must be ready before the first frame, so callers check that the build
 * succeeded.
 */
#include "regionminimap/SampleMinimapFrame.h"

#include <algorithm>

#include "cachebuilder/FontWriter.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/MinimapSprites.h"
#include "cachebuilder/SampleRegion.h"
#include "pixtestcard/TestCard.h"
#include "regionminimap/RegionMinimap.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "zoneupdates/SampleNeighbours.h"

namespace mrth::test {
namespace {

using Neighbours = tarnwick::test::SampleNeighbourIds;

constexpr std::int32_t FrameTiles = 104;
// Both worlds use this id: the test content for the archive made here, the sample world to find
// the one in its cache.
constexpr std::int32_t SpriteArchiveId = 8;
constexpr std::int32_t LocalSlot = 1;
constexpr std::int32_t LabelFont = 0;

// Fine coordinates have 128 units to a tile, so tile 3 spans 384 to 511 and its centre is 448.
std::int32_t TileCentre(std::int32_t tile) {
    return tile * 128 + 64;
}

// The sprite groups of the loading cache the minimap reads: its four sets
// by the default graphics defaults' entries and the component's mask.
std::vector<ConfigFile> MinimapSpriteFiles(const tarnwick::GraphicsDefaults& defaults) {
    const auto file = [](std::int32_t group, const SpriteArchiveLayout& layout) {
        return ConfigFile{group, 0, EncodeSpriteArchive(layout)};
    };
    // The group ids come from the same defaults that setUp later hands to loadSprites, so the
    // sprites are stored where the minimap looks for them. The mask is not among the defaults'
    // entries and has a fixed group, which the component's spriteId names.
    return {file(defaults.sprite(1), MinimapCompassSprite()),
            file(defaults.sprite(2), MinimapHintArrowSprite()),
            file(defaults.sprite(7), MinimapMarkerSprites()),
            file(defaults.sprite(9), MinimapDotBaseSprites()),
            file(static_cast<std::int32_t>(SampleMinimapMaskGroup),
                 MinimapShapeMaskSprite(SampleMinimapSide, SampleMinimapSide))};
}

tarnwick::GraphicsDefaults SampleGraphicsDefaults() {
    const std::vector<std::uint8_t> bytes = LoadingCacheOptions::DefaultGraphicsDefaultsFile();
    tarnwick::Buffer file(bytes.size());
    file.appendBytes(bytes.data(), bytes.size());
    // Decoding has to start at the first byte, so the position is put back after the append.
    file.setPosition(0);
    tarnwick::GraphicsDefaults defaults;
    (void)defaults.decode(file, {});
    return defaults;
}

struct FrameSprites {
    // Must stay declared before the archive: members are initialised in declaration order, and the
    // archive's files are chosen from these defaults.
    tarnwick::GraphicsDefaults defaults = SampleGraphicsDefaults();
    InMemoryArchive archive{MinimapSpriteFiles(defaults), SpriteArchiveId,
                            tarnwick::ArchiveOptions{}};
};

FrameSprites& Sprites() {
    // Static because the component graphics keep using this archive after a test content minimap
    // is destroyed; the destructor clears them only for a cache region.
    static FrameSprites sprites;
    return sprites;
}

}  // namespace

SampleRegionMinimap::SampleRegionMinimap(const SampleRegionColours& colours, MinimapWorld world) {
    if (world == MinimapWorld::SampleWorld) {
        buildSampleWorld(colours);
    } else {
        buildTestContent(colours);
    }
}

void SampleRegionMinimap::buildTestContent(const SampleRegionColours& colours) {
    m_scene = std::make_unique<tarnwick::Scene>(4, FrameTiles, FrameTiles,
                                                tarnwick::Scene::MinDrawDistance);
    // Both builders set this before setUp, which hands it to the host and renders from it.
    m_sceneInUse = m_scene.get();
    // Placing the locations also installs the config archives that getNpcType reads below.
    m_built = BuildSampleRegion(*m_scene, SampleLocations::Place, &colours);
    FrameSprites& sprites = Sprites();
    setUp(sprites.archive.archive(), sprites.defaults);

    // What the login and the server's neighbours leave on the client.
    placePlayer(Neighbours::PlayerX, Neighbours::PlayerY);
    m_host.npcList = {Neighbours::NpcIndex};
    m_host.npcs[Neighbours::NpcIndex] = {true, tarnwick::getNpcType(Neighbours::NpcType),
                                         TileCentre(Neighbours::NpcX),
                                         TileCentre(Neighbours::NpcY)};
    m_host.setGroundItem(0, Neighbours::ItemX, Neighbours::ItemY, Neighbours::ItemId);
}

void SampleRegionMinimap::buildSampleWorld(const SampleRegionColours& colours) {
    std::string error;
    const std::shared_ptr<const SampleWorld> sample = TheSampleWorld(error);
    m_cache = std::make_unique<SampleCache>();
    // This return and the two below leave without setting m_built, so the host and minimap are
    // never set up and SampleMinimapFramePng gives an empty file.
    if (!sample || !BuildSampleWorldCache(*m_cache, error)) return;
    // The region's palette is the cache region's; only the tint is the
    // caller's.
    if (colours.brightness != CacheRegionBrightness ||
        colours.paletteSeed != CacheRegionPaletteSeed)
        return;
    m_region = CacheRegion::Build(*m_cache, error, &colours.tint);
    if (!m_region) return;
    m_sceneInUse = &m_region->scene();
    m_built = true;
    tarnwick::Archive* const spriteArchive = m_region->archive(SpriteArchiveId);
    static const tarnwick::GraphicsDefaults defaults = SampleGraphicsDefaults();
    setUp(*spriteArchive, defaults);

    // What the login and the server's surroundings leave on the client.
    const RegionMap& map = sample->map;
    // Only the first start mark counts. A map without one still builds, but with no local player
    // in the view.
    if (const RegionMap::Placement* start = map.first(RegionMark::Start))
        placePlayer(start->x, start->y);
    // Villagers take consecutive indices in the order of their marks: the first gets the starting
    // index, the second the next one. The list and the NPC table must use the same index, so it is
    // advanced only in the second use.
    std::int32_t villager = SampleWorldVillagerIndex;
    for (const RegionMap::Placement& mark : map.placements) {
        if (mark.mark == RegionMark::Villager) {
            m_host.npcList.push_back(villager);
            m_host.npcs[villager++] = {true, tarnwick::getNpcType(SampleWorldIds::Npc::Villager),
                                       TileCentre(mark.x), TileCentre(mark.y)};
        } else if (mark.mark == RegionMark::Coins) {
            m_host.setGroundItem(0, mark.x, mark.y, SampleWorldIds::Obj::Coins);
        } else if (mark.mark == RegionMark::Bread) {
            m_host.setGroundItem(0, mark.x, mark.y, SampleWorldIds::Obj::Bread);
        } else if (mark.mark == RegionMark::Log) {
            m_host.setGroundItem(0, mark.x, mark.y, SampleWorldIds::Obj::Log);
        }
    }
}

// The host over the built scene and its flags, the component with the
// mask sprite, and the minimap with its sets from the sprite archive,
// rendered on level 0.
void SampleRegionMinimap::setUp(tarnwick::Archive& sprites,
                                const tarnwick::GraphicsDefaults& defaults) {
    m_host.sceneHandle = m_sceneInUse;
    const tarnwick::PlaneMap<std::uint8_t>& flags = tarnwick::tileFlags();
    // The host takes its own copy of the shared grid, so a later build that resets the grids does
    // not change this minimap's flags. The grids must therefore still hold this scene's terrain
    // when setUp runs.
    std::copy(flags.data(), flags.data() + flags.cellCount(), m_host.flags.begin());

    // Has to come before any mask lookup, because the component finds its sprite through this
    // archive.
    tarnwick::setComponentGraphicsArchives(nullptr, &sprites, nullptr);
    m_component = std::make_shared<tarnwick::Component>(0x10000);
    m_component->type = tarnwick::Component::TypeSprite;
    m_component->spriteId = static_cast<std::int32_t>(SampleMinimapMaskGroup);

    m_minimap = std::make_unique<tarnwick::Minimap>(m_host);
    m_minimap->setScale(tarnwick::Minimap::DefaultScale);
    for (int step = 0; step < 2; ++step) (void)m_minimap->loadSprites({}, sprites, defaults);
    const SampleFontFiles font = SampleFont(LabelFont);
    m_minimap->initDots(tarnwick::decodeFont(EncodeSpriteArchive(font.glyphs), font.metrics));
    m_minimap->untrimHintArrow();
    // The level is rendered once here; frame only draws it again with another yaw and flag.
    m_minimap->render(0, m_sceneInUse);
    m_minimap->setRenderedLevel(0);
}

// The player is entered twice, as the view's own position and as an entry in the player list. Both
// use the same slot and the same fine coordinates, and they must stay equal for the local player
// to be recognised as that entry.
void SampleRegionMinimap::placePlayer(std::int32_t x, std::int32_t y) {
    tarnwick::MinimapView& view = m_host.viewState;
    view.hasLocalPlayer = true;
    view.localIndex = LocalSlot;
    view.fineX = TileCentre(x);
    view.fineY = TileCentre(y);
    view.baseX = SampleRegionBaseX;
    view.baseY = SampleRegionBaseY;
    m_host.playerList = {LocalSlot};
    m_host.players[LocalSlot] = {true, false, 0, view.fineX, view.fineY};
}

// The body runs before the members are destroyed, so the pointers are cleared while the region
// still exists.
SampleRegionMinimap::~SampleRegionMinimap() {
    // The component graphics read the region's sprite archive, which goes.
    if (m_region) tarnwick::setComponentGraphicsArchives(nullptr, nullptr, nullptr);
}

std::vector<std::uint32_t> SampleRegionMinimap::frame(std::int32_t yaw, std::int32_t flagX,
                                                      std::int32_t flagY) {
    m_host.viewState.yaw = yaw;
    m_host.viewState.destinationX = flagX;
    m_host.viewState.destinationY = flagY;
    constexpr auto Side = static_cast<std::int32_t>(SampleMinimapSide);
    // A new raster for each call keeps one frame's pixels out of the next.
    SharedArray<std::uint32_t> raster =
        SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Side) * Side);
    tarnwick::SoftwarePixToolkit toolkit(raster, Side, Side);
    (void)m_minimap->draw(toolkit, *m_component, 0, 0, {});
    // Only the disc belongs to the minimap: the rest is left 0.
    bool ready = true;
    const std::shared_ptr<const tarnwick::SpriteMask> mask = m_component->getSpriteMask(false, ready);
    std::vector<std::uint32_t> pixels(raster.size());
    // Without a mask the loop does not run, and the result is a full-size image of zeros. A mask
    // shorter than the component leaves the rows below it at 0.
    for (std::int32_t y = 0; mask && y < Side && y < mask->height; ++y) {
        const std::int32_t first = mask->starts[static_cast<std::size_t>(y)];
        const std::int32_t end = first + mask->lengths[static_cast<std::size_t>(y)];
        // The end is worked out from the unclamped start, so clamping cuts the span without
        // shifting it: start -2 with length 10 ends at 8 and copies columns 0 to 7.
        for (std::int32_t x = std::max(first, 0); x < std::min(end, Side); ++x) {
            const auto at = static_cast<std::size_t>(y * Side + x);
            pixels[at] = raster[at];
        }
    }
    return pixels;
}

std::vector<std::uint8_t> SampleMinimapFramePng(const SampleRegionColours& colours,
                                                std::int32_t yaw, std::int32_t flagX,
                                                std::int32_t flagY, MinimapWorld world) {
    SampleRegionMinimap minimap(colours, world);
    // Checked before frame, which uses the minimap and component that a failed sample world build
    // never creates.
    if (!minimap.built()) return {};
    constexpr auto Side = static_cast<std::int32_t>(SampleMinimapSide);
    return ArgbPng(Side, Side, minimap.frame(yaw, flagX, flagY));
}

}  // namespace mrth::test
