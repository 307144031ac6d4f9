/*
 * Produces the minimap's golden images from a fixture region: plain renders of the map at two
 * scales, and full draws at two yaws with dots, icons, highlights and a hint. CardRig seeds the
 * generator, sets the palette and loads the region; Populate then fills the host that the minimap
 * reads during draw. Each card builds its own rig, so the cards do not depend on the order they
 * are made in. MinimapCards collects them with their file names and sizes.
 */
#include "minimapcard/MinimapCard.h"

#include <algorithm>
#include <memory>

#include "core/LcgRandom.h"
#include "minimapcard/MinimapFixture.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::test {
namespace {

namespace MinimapDot = tarnwick::MinimapDot;
using CardIds = MinimapFixtureIds;

constexpr std::int32_t CardTiles = 104;
constexpr double CardBrightness = 0.8;
// The palette's brightness is jittered by a step of the shared generator:
// the cards seed it first.
constexpr std::int32_t CardPaletteSeed = 4242;
constexpr std::uint32_t CardBackground = 0xFF101018;
constexpr std::int32_t LocalSlot = 1;
constexpr std::int32_t Team = 5;
constexpr std::int32_t BaseX = 3200;
constexpr std::int32_t BaseY = 3264;

// The centre of a tile in units of 128 to a tile: tile 12 gives 12 * 128 + 64 = 1600.
std::int32_t Fine(std::int32_t tile) {
    return tile * 128 + 64;
}

// Visible and on team 0 unless told otherwise; team 0 differs from the local team 5, so such a
// player is no team mate.
tarnwick::MinimapPlayer PlayerAt(std::int32_t x, std::int32_t y, std::int32_t team = 0) {
    tarnwick::MinimapPlayer player;
    player.visible = true;
    player.team = team;
    player.fineX = Fine(x);
    player.fineY = Fine(y);
    return player;
}

// Both kinds share one name, so the minimap flag is the only difference between them.
std::shared_ptr<const tarnwick::NpcType> NpcKind(bool onMinimap) {
    auto type = std::make_shared<tarnwick::NpcType>();
    type->m_name = "Guard Captain";
    type->m_showOnMinimap = onMinimap;
    return type;
}

// Every dot kind around the player at tile (12, 10), a coin pile, an icon
// and two tile highlights.
void Populate(FixtureMinimapHost& host, tarnwick::Scene& scene, tarnwick::Minimap& minimap) {
    tarnwick::MinimapView& view = host.viewState;
    view.hasLocalPlayer = true;
    view.localIndex = LocalSlot;
    view.fineX = Fine(12);
    view.fineY = Fine(10);
    view.localTeam = Team;
    view.cycle = 4;
    view.baseX = BaseX;
    view.baseY = BaseY;
    view.destinationX = 15;
    view.destinationY = 8;

    // Each slot listed here has an entry in players below, including the two that must not show.
    // The local player is listed as well, on the same tile as the view.
    host.playerList = {LocalSlot, 2, 3, 4, 5, 6, 7, 8};
    host.players[LocalSlot] = PlayerAt(12, 10, Team);
    host.players[2] = PlayerAt(17, 14);  // friend
    // A team mate because its team equals the view's localTeam; the other kinds come from the
    // friends, channel and clan sets below.
    host.players[3] = PlayerAt(6, 13, Team);
    host.players[4] = PlayerAt(16, 6);   // friend channel
    host.players[5] = PlayerAt(7, 5);    // clan
    host.players[6] = PlayerAt(19, 9);   // anyone
    host.players[7] = PlayerAt(12, 15);  // hidden by the appearance
    host.players[7].hidden = true;
    host.players[8] = PlayerAt(9, 12);   // no appearance yet
    host.players[8].visible = false;
    host.friends = {2};
    host.channel = {4};
    host.clan = {5};
    // The local player and slots 7 and 8 have no name here.
    host.playerNames = {{2, "Fond Friend"}, {3, "Team Mate"}, {4, "Channel Pal"},
                        {5, "Clan Mate"},   {6, "Other Player"}};

    // Two guards on the same row, tiles (10, 16) and (14, 16). Slot 11 has the kind that is not
    // shown on the minimap, so a dot at the second tile would be an error.
    host.npcList = {10, 11};
    host.npcs[10] = {true, NpcKind(true), Fine(10), Fine(16)};
    host.npcs[11] = {true, NpcKind(false), Fine(14), Fine(16)};
    host.npcNames = {{10, "Guard Captain"}, {11, "Hidden Guard"}};
    host.setGroundItem(0, 14, 11, CardIds::CoinsObject);

    minimap.addMapFunctionIcon(0, 9, 8, CardIds::ShownElement);
    minimap.addMapFunctionIcon(0, 12, 12, CardIds::HiddenElement);  // not on the minimap
    tarnwick::SceneHighlight both;
    both.colour = 0x1F7F;  // a light red
    both.outlineWidth = 2;
    both.fillAlpha = 96;
    both.flags = tarnwick::SceneHighlight::OutlineTile | tarnwick::SceneHighlight::FillTile;
    scene.setTileHighlight(0, 12, 12, both);
    tarnwick::SceneHighlight outline;
    outline.colour = 0x8A60;  // a blue
    outline.outlineWidth = 1;
    outline.flags = tarnwick::SceneHighlight::OutlineTile;
    // Next to the highlight on tile (12, 12), with an outline but no fill, so both styles appear
    // side by side.
    scene.setTileHighlight(0, 13, 12, outline);

    for (const std::int32_t kind : {MinimapDot::Friend, MinimapDot::ClanMate,
                                    MinimapDot::GroundItem, MinimapDot::Npc}) {
        minimap.setDotOption(kind, true);
    }
    minimap.setDotStyle(MinimapDot::Player, 0xFFFFFF, 0x404040, 1);
}

// Near: an NPC's marker; far: a tile's rim arrow.
tarnwick::MinimapHint HintOf(bool farHint) {
    // Tile hints use world coordinates, so the region's base is added: tile (30, 20) becomes
    // (3230, 3284). Seen from the player at (12, 10) that is 18 and 10 tiles away, about 20.6 in a
    // straight line.
    tarnwick::MinimapHint hint;
    if (farHint) {
        hint.type = tarnwick::MinimapHint::Tile;
        hint.tileX = BaseX + 30;
        hint.tileY = BaseY + 20;
    } else {
        hint.type = tarnwick::MinimapHint::Npc;
        // The slot of the shown guard set by Populate. At (10, 16) it stands about 6.3 tiles from
        // the player.
        hint.npcIndex = 10;
    }
    return hint;
}

// The fixture region and a loaded minimap over it, with the cards' palette.
struct CardRig {
    // The order counts: setBrightness takes a step of the generator, so the seed must come first,
    // and the palette must be in place before a map is rendered. The palette is shared beyond this
    // rig, which is why each rig sets it again.
    CardRig() {
        SetLcgSeed(CardPaletteSeed);
        tarnwick::Rasteriser3D::setBrightness(CardBrightness);
        BuildMinimapFixtureScene(scene, host);
        LoadMinimapFixture(minimap);
    }
    tarnwick::Scene scene{4, CardTiles, CardTiles, tarnwick::Scene::MinDrawDistance};
    // Declared before the minimap, which is constructed from it and so must be destroyed first.
    FixtureMinimapHost host;
    tarnwick::Minimap minimap{host};
};

}  // namespace

std::vector<std::uint32_t> MinimapRenderCard(std::int32_t scale) {
    CardRig rig;
    // Set before rendering, as the scale decides the size of the image; MinimapCards works out the
    // same size on its own.
    rig.minimap.setScale(scale);
    rig.minimap.render(0, &rig.scene);
    return {rig.minimap.image().begin(), rig.minimap.image().end()};
}

std::vector<std::uint32_t> MinimapDrawCard(std::int32_t yaw) {
    CardRig rig;
    tarnwick::Scene& scene = rig.scene;
    FixtureMinimapHost& host = rig.host;
    tarnwick::Minimap& minimap = rig.minimap;
    // The map is rendered from the bare fixture, before Populate adds icons and highlights, so
    // those reach the card through draw.
    minimap.render(0, &scene);
    minimap.setRenderedLevel(0);
    // Ties the hint to the yaw so that two cards cover both kinds: yaw 0 gets the NPC marker, 512
    // the rim arrow.
    const bool farHint = yaw != 0;
    Populate(host, scene, minimap);
    host.viewState.yaw = yaw;

    const auto pixels =
        static_cast<std::size_t>(MinimapDrawCardWidth) * static_cast<std::size_t>(MinimapDrawCardHeight);
    // The toolkit draws into this same array, so the result is read straight from it afterwards.
    // Pixels that draw leaves alone keep the background colour.
    SharedArray<std::uint32_t> raster = SharedArray<std::uint32_t>::Make(pixels, CardBackground);
    tarnwick::SoftwarePixToolkit toolkit(raster, MinimapDrawCardWidth, MinimapDrawCardHeight);
    const tarnwick::ComponentHandle component =
        MinimapFixtureComponent(MinimapFixtureSprites::MapMask);
    (void)minimap.draw(toolkit, *component, MinimapDrawCardLeft, MinimapDrawCardTop,
                       HintOf(farHint));
    return {raster.begin(), raster.end()};
}

std::vector<MinimapCardFile> MinimapCards() {
    std::vector<MinimapCardFile> cards;
    for (const std::int32_t scale : {3, 4}) {
        // The map's side in pixels plus a margin at both ends: 312 plus two margins at scale 3,
        // 416 plus two at scale 4. It must agree with the rendered image, whose pixels are passed
        // on without a size of their own.
        const std::int32_t side = scale * CardTiles + 2 * tarnwick::Minimap::Margin;
        cards.push_back({"minimap-render-" + std::to_string(scale) + ".png", side, side,
                         MinimapRenderCard(scale)});
    }
    for (const std::int32_t yaw : {0, 512}) {
        cards.push_back({"minimap-draw-" + std::to_string(yaw) + ".png", MinimapDrawCardWidth,
                         MinimapDrawCardHeight, MinimapDrawCard(yaw)});
    }
    return cards;
}

}  // namespace mrth::test
