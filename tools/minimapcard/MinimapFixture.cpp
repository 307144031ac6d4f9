/*
 * Builds a small fixed world for the minimap to draw: definitions and sprites encoded into
 * in-memory archives, a host that answers from plain fields, and a scene placed tile by tile. The
 * archives are made once, on first use, and the library's process-wide loaders are then pointed at
 * them, so they live as a function static. BuildMinimapFixtureScene installs the definitions
 * before it fills the scene and the host's tile flags, while LoadMinimapFixture separately gives a
 * Minimap its sprites, dots and font. Flags and ground items share one flat layout: level, then x,
 * then y.
 */
#include "minimapcard/MinimapFixture.h"

#include <algorithm>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/MapElementRecord.h"
#include "cachebuilder/MinimapSprites.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/model/Renderable.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::test {
namespace {

using tarnwick::SceneObjectTag;
using Ids = MinimapFixtureIds;
using Groups = MinimapFixtureSprites;

// The host's vectors in the header are sized 4 * 104 * 104 by hand, so this side length can only
// change together with them.
constexpr std::int32_t Tiles = 104;
constexpr std::int32_t LocTypeGroup = 6;
constexpr std::int32_t ObjTypeGroup = 10;
constexpr std::int32_t MapElementGroup = 35;
constexpr std::int32_t SpriteArchiveId = 8;
// These are bits of one flag byte and can be combined: the bridge tile below holds 0x08 | 0x02 =
// 0x0A.
constexpr std::uint8_t SeenFromBelow = 0x08;
constexpr std::uint8_t HiddenFromMinimap = 0x10;
constexpr std::uint8_t BridgeFlag = 0x02;

constexpr std::uint32_t Grass = 0xFF3C7A2E;
constexpr std::uint32_t Path = 0xFF8A8070;
constexpr std::uint32_t Deck = 0xFF805A30;

// Scenes keep their records' renderables; the minimap never draws them.
class Marker final : public tarnwick::Renderable {
public:
    std::shared_ptr<tarnwick::Model> getModel() override { return nullptr; }
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }
};

// Entries are {group, id, encoded bytes}. Going through the encoders means the definitions reach
// the minimap by way of the library's own decoding, as cache data would.
std::vector<ConfigFile> FixtureConfigFiles() {
    std::vector<ConfigFile> files;
    const auto loc = [&files](std::int32_t id, const LocTypeRecord& record) {
        files.push_back({LocTypeGroup, id, EncodeLocType(record)});
    };
    LocTypeRecord plain;
    plain.name = "Wall";
    loc(Ids::PlainLoc, plain);
    LocTypeRecord sceneWall;
    sceneWall.mapSceneId = 0;
    loc(Ids::SceneWallLoc, sceneWall);
    LocTypeRecord sceneDecor;
    sceneDecor.mapSceneId = 1;
    loc(Ids::SceneDecorLoc, sceneDecor);
    LocTypeRecord sceneObject;
    // The 2 x 2 size has to agree with the size given to AddObject where this location is placed.
    sceneObject.mapSceneId = 2;
    sceneObject.sizeX = 2;
    sceneObject.sizeY = 2;
    loc(Ids::SceneObjectLoc, sceneObject);
    LocTypeRecord missing;
    // MinimapFixtureMapScenes returns three images, numbered 0 to 2, so 9 points past the end of
    // the set.
    missing.mapSceneId = 9;
    loc(Ids::MissingSceneLoc, missing);
    LocTypeRecord icon;
    icon.mapElementId = static_cast<std::uint16_t>(Ids::ShownElement);
    loc(Ids::IconLoc, icon);

    ObjTypeRecord coins;
    coins.name = "Gold Coins";
    files.push_back({ObjTypeGroup, Ids::CoinsObject, EncodeObjType(coins)});

    MapElementRecord shown;
    shown.spriteId = Groups::ElementIcon;
    shown.flags = 3;  // world map and minimap
    files.push_back({MapElementGroup, Ids::ShownElement, EncodeMapElement(shown)});
    MapElementRecord hidden;
    hidden.spriteId = Groups::ElementIcon;
    // Only the first of the two bits in the 3 above, so this element stays off the minimap.
    hidden.flags = 1;
    files.push_back({MapElementGroup, Ids::HiddenElement, EncodeMapElement(hidden)});
    return files;
}

// A map-function icon: a 7 x 7 blue square with a white middle.
SpriteArchiveLayout ElementIconSprite() {
    // The shade function returns a colour number counted from 1: 1 is the blue, 2 the white.
    // Columns and rows 2 to 4 give a 3 x 3 middle with a border two pixels wide.
    return ShadedSprite(7, 7, {0x2050E0, 0xFFFFFF}, [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>(x >= 2 && x <= 4 && y >= 2 && y <= 4 ? 2 : 1);
    });
}

// Each sprite set is file 0 of its own group, so the group number alone names it.
std::vector<ConfigFile> FixtureSpriteFiles() {
    const auto file = [](std::int32_t group, const SpriteArchiveLayout& layout) {
        return ConfigFile{group, 0, EncodeSpriteArchive(layout)};
    };
    return {file(Groups::Compass, MinimapCompassSprite()),
            file(Groups::HintArrow, MinimapHintArrowSprite()),
            file(Groups::Markers, MinimapMarkerSprites()),
            file(Groups::DotBases, MinimapDotBaseSprites()),
            file(Groups::ElementIcon, ElementIconSprite()),
            file(Groups::MapMask,
                 MinimapShapeMaskSprite(Groups::MapMaskWidth, Groups::MapMaskHeight)),
            file(Groups::CompassMask,
                 MinimapShapeMaskSprite(Groups::CompassMaskSide, Groups::CompassMaskSide))};
}

struct FixtureArchives {
    InMemoryConfigArchive config{FixtureConfigFiles()};
    InMemoryArchive sprites{FixtureSpriteFiles(), SpriteArchiveId, tarnwick::ArchiveOptions{}};
};

// The library is handed the addresses of these archives, so they must outlive the call that
// installs them; the static is built on the first call and the same object is returned afterwards.
FixtureArchives& Archives() {
    static FixtureArchives archives;
    return archives;
}

// The shade function gives a palette index for each pixel and must stay below the palette's size.
// It is a plain function pointer, so lambdas passed here cannot capture. Trimmed and full size are
// set equal, which means the image has no cut-off margin.
std::shared_ptr<tarnwick::IndexedSprite> PaletteImage(
    std::int32_t width, std::int32_t height, std::vector<std::uint32_t> palette,
    std::uint8_t (*shade)(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)) {
    auto sprite = std::make_shared<tarnwick::IndexedSprite>();
    sprite->m_width = sprite->m_fullWidth = width;
    sprite->m_height = sprite->m_fullHeight = height;
    // Entry 0 is transparent; the others opaque.
    sprite->m_palette = SharedArray<std::uint32_t>::Make(palette.size());
    // Starting at 1 leaves entry 0 without the opaque alpha byte; a colour such as 0x1E5A1E is
    // stored as 0xFF1E5A1E.
    for (std::size_t i = 1; i < palette.size(); ++i) sprite->m_palette[i] = 0xFF000000 | palette[i];
    for (std::int32_t y = 0; y < height; ++y) {
        // Pixels are appended row by row, so (x, y) ends up at y * width + x: in the 8-wide image,
        // (3, 2) is index 19.
        for (std::int32_t x = 0; x < width; ++x) sprite->m_indices.push_back(shade(x, y, width, height));
    }
    return sprite;
}

// Plain tiles (shape 0) are added with the same colour as underlay and overlay, so they come out
// alike whichever of the two is painted.
void AddFloor(tarnwick::Scene& scene, std::int32_t plane, std::int32_t x, std::int32_t y,
              std::int32_t shape, std::int32_t rotation, std::uint32_t underlay,
              std::uint32_t overlay) {
    tarnwick::TileFloor floor;
    floor.plane = plane;
    floor.x = x;
    floor.y = y;
    floor.shape = shape;
    floor.rotation = rotation;
    floor.underlayMinimap = underlay;
    floor.overlayMinimap = overlay;
    scene.addTile(floor);
}

// Fills in what walls, objects and decorations have in common. The layer goes into the tag, and
// the helpers below pass 0 for walls, 2 for objects and 3 for ground decorations.
tarnwick::ScenePlacement At(std::int32_t plane, std::int32_t x, std::int32_t y,
                            std::int32_t id, bool interactable, std::int32_t layer,
                            std::int32_t shape, std::int32_t rotation) {
    tarnwick::ScenePlacement at;
    at.plane = plane;
    at.x = x;
    at.y = y;
    // The tag takes the opposite sense of the parameter, hence the negation.
    at.tag = SceneObjectTag::makeLocation(x, y, plane, !interactable,
                                          static_cast<std::uint32_t>(id), layer);
    // The shape sits in the low six bits and the rotation above them: shape 3 at rotation 2 is 3 |
    // 128 = 131. The shift binds tighter than the or.
    at.placement = shape | rotation << 6;
    return at;
}

void AddWall(tarnwick::Scene& scene, std::int32_t plane, std::int32_t x, std::int32_t y,
             std::int32_t id, bool interactable, std::int32_t shape, std::int32_t rotation) {
    (void)scene.addWallObject(At(plane, x, y, id, interactable, 0, shape, rotation),
                              std::make_shared<Marker>(), nullptr, 1, 0);
}

// Works on plane 0 only, and one size serves both directions, so the objects are square.
void AddObject(tarnwick::Scene& scene, std::int32_t x, std::int32_t y, std::int32_t id,
               bool interactable, std::int32_t shape, std::int32_t rotation, std::int32_t size) {
    (void)scene.addGameObject(At(0, x, y, id, interactable, 2, shape, rotation), size, size,
                              std::make_shared<Marker>(), 0);
}

// Decorations are placed with shape 22 at rotation 0 and are not interactable.
void AddDecoration(tarnwick::Scene& scene, std::int32_t x, std::int32_t y, std::int32_t id) {
    (void)scene.addGroundDecoration(At(0, x, y, id, false, 3, 22, 0), std::make_shared<Marker>());
}

}  // namespace

// The body is the last bodyLength() bytes before the write position, so bytes written ahead of it
// are left out: with position 8 and length 5, bytes 3 to 7 are kept. The bytes are copied, and
// types and bodies grow together, so one index serves both.
bool RecordedPackets::sendClientPacket(tarnwick::OutboundPacket& packet) {
    const tarnwick::Buffer& b = packet.buffer();
    const std::uint64_t length = packet.bodyLength();
    types.push_back(packet.type());
    bodies.emplace_back(b.data() + b.position() - length, b.data() + b.position());
    return true;
}

// The span looks straight into flags, so later setFlags calls show through it. One level is 104 *
// 104 = 10816 bytes, which puts level 2 at offset 21632; a level outside 0 to 3 gives an empty
// span.
std::span<const std::uint8_t> FixtureMinimapHost::tileFlags(std::int32_t level) const {
    if (level < 0 || level > 3) return {};
    constexpr auto LevelTiles = static_cast<std::size_t>(Tiles) * Tiles;
    return {flags.data() + static_cast<std::size_t>(level) * LevelTiles, LevelTiles};
}

// Callers must keep level within 0 to 3 and x and y within 0 to 103. Level 1, tile (6, 11) is (1 *
// 104 + 6) * 104 + 11 = 11451.
void FixtureMinimapHost::setFlags(std::int32_t level, std::int32_t x, std::int32_t y,
                                  std::uint8_t value) {
    flags[static_cast<std::size_t>((level * Tiles + x) * Tiles + y)] = value;
}

std::int32_t FixtureMinimapHost::visibleLevel(std::int32_t level, std::int32_t x,
                                              std::int32_t y) const {
    const auto flagAt = [this, x, y](std::int32_t at) -> std::uint8_t {
        // A tile outside the map reads as having no flags, so its level comes back unchanged.
        if (at < 0 || at > 3 || x < 0 || x >= Tiles || y < 0 || y >= Tiles) return 0;
        return flags[static_cast<std::size_t>((at * Tiles + x) * Tiles + y)];
    };
    // This test comes first and so wins over the bridge rule: level 1 at the fixture's bridge has
    // both bits and gives 0.
    if ((flagAt(level) & SeenFromBelow) != 0) return 0;
    // The bridge bit is read from level 1 whatever level was asked for. At the fixture's bridge,
    // level 3 has no flags of its own and still becomes 2.
    return level > 0 && (flagAt(1) & BridgeFlag) != 0 ? level - 1 : level;
}

// The index is built as in setFlags, with the same ranges; storing -1 empties the tile.
void FixtureMinimapHost::setGroundItem(std::int32_t level, std::int32_t x, std::int32_t y,
                                       std::int32_t objectId) {
    groundItems[static_cast<std::size_t>((level * Tiles + x) * Tiles + y)] = objectId;
}

// Both ranges leave out their end and are clipped to the map: firstX -3 with endX 5 visits 0 to 4.
// Items are appended column by column, and what out already holds is kept.
void FixtureMinimapHost::topGroundItems(std::int32_t level, std::int32_t firstX, std::int32_t endX,
                                        std::int32_t firstY, std::int32_t endY,
                                        std::vector<tarnwick::MinimapGroundItem>& out) const {
    if (level < 0 || level > 3) return;
    for (std::int32_t x = std::max(firstX, 0); x < std::min(endX, Tiles); ++x) {
        const std::int32_t* const column = groundItems.data() + (level * Tiles + x) * Tiles;
        for (std::int32_t y = std::max(firstY, 0); y < std::min(endY, Tiles); ++y) {
            // Zero is a real object id here, that of the coins, so only negative values count as
            // empty.
            if (column[y] >= 0) out.push_back({x, y, column[y]});
        }
    }
}

// For an unknown slot out is left as it was, so callers must look at the result before using it.
bool FixtureMinimapHost::npc(std::int32_t slot, tarnwick::MinimapNpc& out) const {
    const auto found = npcs.find(slot);
    if (found == npcs.end()) return false;
    out = found->second;
    return true;
}

bool FixtureMinimapHost::player(std::int32_t slot, tarnwick::MinimapPlayer& out) const {
    const auto found = players.find(slot);
    if (found == players.end()) return false;
    out = found->second;
    return true;
}

// A slot can be in npcs without having a name; it then gives an empty string.
std::string FixtureMinimapHost::npcName(std::int32_t slot) const {
    const auto found = npcNames.find(slot);
    return found == npcNames.end() ? std::string() : found->second;
}

std::string FixtureMinimapHost::playerName(std::int32_t slot) const {
    const auto found = playerNames.find(slot);
    return found == playerNames.end() ? std::string() : found->second;
}

// The static's initialiser runs once per process, so the definitions are loaded on the first call
// only. The component graphics are set again on each call, which restores the fixture's sprites if
// another archive was installed in between.
void InstallMinimapFixture() {
    static const bool installed = [] {
        FixtureArchives& archives = Archives();
        tarnwick::setLocTypeArchives(&archives.config.archive(), nullptr, false);
        tarnwick::setObjTypeContext(&archives.config.archive(), nullptr, false);
        tarnwick::loadMapElementTypes(archives.config.archive(), archives.sprites.archive());
        return true;
    }();
    (void)installed;
    InstallMinimapFixtureSprites();
}

void InstallMinimapFixtureSprites() {
    tarnwick::setComponentGraphicsArchives(nullptr, &Archives().sprites.archive(), nullptr);
}

tarnwick::Archive& MinimapFixtureSpriteArchive() {
    return Archives().sprites.archive();
}

// The header counts entries from 1 while the array counts from 0, so entry 7 is m_spriteIds[6].
// The remaining entries keep their defaults.
tarnwick::GraphicsDefaults MinimapFixtureDefaults() {
    tarnwick::GraphicsDefaults defaults;
    defaults.m_spriteIds[0] = Groups::Compass;
    defaults.m_spriteIds[1] = Groups::HintArrow;
    defaults.m_spriteIds[6] = Groups::Markers;
    defaults.m_spriteIds[8] = Groups::DotBases;
    return defaults;
}

// The position in this list is the mapSceneId that the location records name.
std::vector<std::shared_ptr<tarnwick::IndexedSprite>> MinimapFixtureMapScenes() {
    // A tree crown, a flower bed and a stall's roof.
    return {PaletteImage(8, 8, {0, 0x1E5A1E, 0x2E8A2E},
                         [](std::int32_t x, std::int32_t y, std::int32_t, std::int32_t) {
                             // Coordinates are doubled so that the centre, at 3.5, stays a whole
                             // number. The limit 64 is a radius of 4 pixels: corner (0, 0) gives
                             // 49 + 49 = 98 and is transparent, while (1, 1) gives 25 + 25 = 50
                             // and is kept. The upper left half takes the lighter green.
                             const std::int32_t dx = 2 * x - 7;
                             const std::int32_t dy = 2 * y - 7;
                             if (dx * dx + dy * dy > 64) return std::uint8_t{0};
                             return static_cast<std::uint8_t>(dx + dy < 0 ? 2 : 1);
                         }),
            PaletteImage(4, 4, {0, 0xE040A0, 0xF0F020},
                         [](std::int32_t x, std::int32_t y, std::int32_t, std::int32_t) {
                             return static_cast<std::uint8_t>((x + y) % 2 == 0 ? 1 : 2);
                         }),
            PaletteImage(12, 10, {0, 0xA02820, 0xF0E0C0},
                         [](std::int32_t, std::int32_t y, std::int32_t, std::int32_t) {
                             // Rows 0, 3, 6 and 9 take the light colour, which makes the stripes.
                             return static_cast<std::uint8_t>(y % 3 == 0 ? 2 : 1);
                         })};
}

// The sample glyphs are encoded and decoded once, and later calls share that font.
std::shared_ptr<const tarnwick::Font> MinimapFixtureFont() {
    static const std::shared_ptr<const tarnwick::Font> font = [] {
        const SampleFontFiles files = SampleFont(0);
        return std::shared_ptr<const tarnwick::Font>(
            tarnwick::decodeFont(EncodeSpriteArchive(files.glyphs), files.metrics));
    }();
    return font;
}

tarnwick::ComponentHandle MinimapFixtureComponent(std::int32_t maskGroup) {
    InstallMinimapFixtureSprites();
    // The low 16 bits of the id come from the mask group: group 30 gives 0x1001E, and -1 gives
    // 0x1FFFF.
    auto component = std::make_shared<tarnwick::Component>(0x10000 + (maskGroup & 0xFFFF));
    component->type = tarnwick::Component::TypeSprite;
    component->spriteId = maskGroup;
    return component;
}

// The sprites are loaded before the hint arrow is untrimmed, since that step works on the loaded
// arrow. The Minimap needs this setup whatever scene it later draws.
void LoadMinimapFixture(tarnwick::Minimap& minimap) {
    minimap.setScale(tarnwick::Minimap::DefaultScale);
    const tarnwick::GraphicsDefaults defaults = MinimapFixtureDefaults();
    for (int step = 0; step < 2; ++step)
        (void)minimap.loadSprites(MinimapFixtureMapScenes(), MinimapFixtureSpriteArchive(), defaults);
    minimap.initDots(MinimapFixtureFont());
    minimap.untrimHintArrow();
}

// Resets the scene and the tile flags only; ground items, characters and the view stay as the
// caller left them. The host keeps a plain pointer to the scene, which must outlive its use.
void BuildMinimapFixtureScene(tarnwick::Scene& scene, FixtureMinimapHost& host) {
    InstallMinimapFixture();
    scene.clear();
    std::fill(host.flags.begin(), host.flags.end(), 0);
    host.sceneHandle = &scene;
    // Grass over tiles 0..34 and along every edge row and column, which
    // stay black.
    const auto onPath = [](std::int32_t x, std::int32_t y) { return y == 3 && x >= 2 && x <= 13; };
    for (std::int32_t x = 0; x <= 34; ++x) {
        for (std::int32_t y = 0; y <= 34; ++y) {
            // The twelve path tiles are skipped because the loop further down gives them their own
            // floors, with shape s at x = 1 + s, so shapes 1 to 12 fill x 2 to 13.
            if (!onPath(x, y)) AddFloor(scene, 0, x, y, 0, 0, Grass, Grass);
        }
    }
    // Ten tiles, 40 to 49, on each of the four map edges, away from the main block of grass.
    for (std::int32_t i = 40; i < 50; ++i) {
        AddFloor(scene, 0, i, 0, 0, 0, Grass, Grass);
        AddFloor(scene, 0, i, Tiles - 1, 0, 0, Grass, Grass);
        AddFloor(scene, 0, 0, i, 0, 0, Grass, Grass);
        AddFloor(scene, 0, Tiles - 1, i, 0, 0, Grass, Grass);
    }
    // A path row: a whole overlay, then the shaped ones at every rotation.
    for (std::int32_t shape = 1; shape <= 12; ++shape)
        AddFloor(scene, 0, 1 + shape, 3, shape, shape % 4, Grass, Path);

    // Walls: side walls, corner walls and posts at the four rotations.
    for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
        // The three groups take x 2 to 5, 7 to 10 and 12 to 15, so an empty column keeps their
        // lines apart.
        AddWall(scene, 0, 2 + rotation, 6, Ids::PlainLoc, false, 0, rotation);
        AddWall(scene, 0, 7 + rotation, 6, Ids::PlainLoc, false, 2, rotation);
        AddWall(scene, 0, 12 + rotation, 6, Ids::PlainLoc, false, 3, rotation);
    }
    // A door, diagonal walls (one a door) and the map scenes.
    AddWall(scene, 0, 2, 8, Ids::PlainLoc, true, 0, 1);
    // Shape 9 is the diagonal wall, and it is added as a game object, not through AddWall.
    // Rotations 0 and 1 give the two slants, and the third one differs from the second only in
    // being interactable.
    AddObject(scene, 4, 8, Ids::PlainLoc, false, 9, 0, 1);
    AddObject(scene, 6, 8, Ids::PlainLoc, false, 9, 1, 1);
    AddObject(scene, 8, 8, Ids::PlainLoc, true, 9, 1, 1);
    AddWall(scene, 0, 10, 8, Ids::SceneWallLoc, false, 0, 0);
    AddDecoration(scene, 12, 8, Ids::SceneDecorLoc);
    AddObject(scene, 14, 8, Ids::SceneObjectLoc, true, 10, 0, 2);
    AddDecoration(scene, 18, 8, Ids::MissingSceneLoc);
    // A game object that is no diagonal wall paints nothing.
    AddObject(scene, 20, 8, Ids::PlainLoc, false, 10, 0, 1);

    // A bridge at (6, 11): its deck on level 1, seen from level 0, paints
    // over the grass; the walls of both levels show.
    AddWall(scene, 0, 6, 11, Ids::PlainLoc, false, 0, 0);
    // The deck belongs to plane 1 but has to show on level 0, which depends on the flags set
    // below.
    AddFloor(scene, 1, 6, 11, 0, 0, Deck, Deck);
    // Rotation 2 puts this wall on the side opposite the level 0 wall, so the two can be told
    // apart in the image.
    AddWall(scene, 1, 6, 11, Ids::PlainLoc, false, 0, 2);
    host.setFlags(1, 6, 11, SeenFromBelow | BridgeFlag);
    // A tile hidden from the minimap, with a wall: neither shows.
    AddWall(scene, 0, 8, 11, Ids::PlainLoc, false, 0, 0);
    host.setFlags(0, 8, 11, HiddenFromMinimap);
    // A level-0 tile marked as seen from below: not painted on level 0.
    host.setFlags(0, 10, 11, SeenFromBelow);
}

}  // namespace mrth::test
