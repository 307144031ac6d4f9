// The 2D overlays of things in the world, drawn over the scene in the order
// the scene drew them: attached interfaces, overhead text, health bars,
// names, head icons, hint arrows and hitsplats.
#include <algorithm>
#include <span>

#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/TextStyle.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/world/AttachedInterfaceHost.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

// Fine units are 128 to a tile, so these limits run from the start of tile 1 to the start of tile
// 102. Points outside them are treated as off screen.
constexpr std::int32_t MinFine = 128;
constexpr std::int32_t MaxFine = 13056;
constexpr std::int32_t NearestDepth = 50;
constexpr std::int32_t OverheadLift = 12;
constexpr std::int32_t HintPlayer = 10;
constexpr std::int32_t HintNpc = 1;
constexpr std::int32_t HintTile = 2;
// The plain colours have no alpha byte. This is combined with them where a drawing call is given a
// full ARGB value.
constexpr std::uint32_t Opaque = 0xFF000000;
constexpr std::uint32_t BarFull = 0x00FF00;
constexpr std::uint32_t BarEmpty = 0xFF0000;
constexpr std::uint32_t PlainYellow = 0xFFFF00;
constexpr std::int32_t OverheadFont = 1;
constexpr std::int32_t HitsplatFont = 1;
constexpr std::array<std::uint32_t, 6> OverheadColours{0xFFFF00, 0xFF0000, 0x00FF00,
                                                       0x00FFFF, 0xFF00FF, 0xFFFFFF};

// A missing sprite counts as width 0, which lets the layout treat optional parts like any other.
std::int32_t SpriteWidth(const std::shared_ptr<const Sprite>& sprite) {
    return sprite ? sprite->m_width : 0;
}

// The alpha of a fade when it lies in 0..254, else -1 (opaque).
std::int32_t FadeAlpha(std::int64_t numerator, std::int64_t denominator) {
    // With 10 of 40 cycles left the alpha is 64. A ratio of 1 or more gives at least 256 and so
    // -1, which means a fade that has not begun is simply drawn opaque. A zero or negative
    // denominator also means no fade.
    if (denominator <= 0) return -1;
    const std::int64_t alpha = numerator * 256 / denominator;
    return alpha >= 0 && alpha <= 254 ? static_cast<std::int32_t>(alpha) : -1;
}

void DrawSpriteFaded(PixToolkit& toolkit, const Sprite& sprite, std::int32_t x, std::int32_t y,
                     std::int32_t alpha) {
    if (alpha >= 0) {
        toolkit.DrawSpriteAlpha(sprite, x, y, alpha);
    } else {
        toolkit.DrawSprite(sprite, x, y);
    }
}

}  // namespace

// Codes 0 to 5 are fixed, 6 to 8 switch between two colours, and 9 to 11 drift through a sequence
// as the text ages. Unknown codes, and drifting ones at an age of 150 or more, give plain yellow.
// The result has no alpha byte.
std::uint32_t Client::overheadColour(std::int32_t code, std::int32_t remaining,
                                     std::int32_t clock) {
    // The first colour shows for clock values 0 to 9 of every 20 and the second for 10 to 19.
    const bool first = clock % 20 < 10;
    // The age of the text, counted up from 0 for one that started with 150 cycles.
    const std::int32_t b = 150 - remaining;
    switch (code) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            return OverheadColours[static_cast<std::size_t>(code)];
        case 6:
            return first ? 0xFF0000 : 0xFFFF00;
        case 7:
            return first ? 0x0000FF : 0x00FFFF;
        case 8:
            return first ? 0x00B000 : 0x80FF80;
        case 9:
            // Runs from red through yellow and green towards cyan, changing one channel by 5 each
            // cycle. The parts join up: at age 50 the second line gives 0x1F9FF00 - 0xFA0000 =
            // 0xFFFF00, and at age 100 the third gives 0x00FF00.
            if (b < 50) return static_cast<std::uint32_t>(0xFF0000 + 0x500 * b);
            if (b < 100) return static_cast<std::uint32_t>(0x1F9FF00 - 0x50000 * b);
            if (b < 150) return static_cast<std::uint32_t>(0xFF00 + 5 * (b - 100));
            break;
        case 10:
            // Runs from red through magenta and blue back towards red. In the last part each cycle
            // adds 5 to red and takes 5 from blue: age 100 gives 0x0000FF and age 149 gives
            // 0xF5000A.
            if (b < 50) return static_cast<std::uint32_t>(0xFF0000 + 5 * b);
            if (b < 100) return static_cast<std::uint32_t>(0x1F900FF - 0x50000 * b);
            if (b < 150) return static_cast<std::uint32_t>(0x4FFFB * b - 0x1F3FD0D);
            break;
        case 11:
            // Runs from white to green, back to white, then towards cyan. Age 50 gives exactly
            // 0x00FF00 and age 100 exactly 0xFFFFFF.
            if (b < 50) return static_cast<std::uint32_t>(0xFFFFFF - 0x50005 * b);
            if (b < 100) return static_cast<std::uint32_t>(0x50005 * b - 0xF901FA);
            if (b < 150) return static_cast<std::uint32_t>(0x2F3FFFF - 0x50000 * b);
            break;
        default:
            break;
    }
    return PlainYellow;
}

// Projects a point at a given height above the ground and leaves the result in m_projectedX and
// m_projectedY. The next call overwrites both, so callers must copy them at once.
void Client::worldToScreen(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                           std::int32_t height) {
    // Set first so that each early return below reports the point as off screen.
    m_projectedX = -1;
    m_projectedY = -1;
    if (fineX < MinFine || fineX > MaxFine || fineY < MinFine || fineY > MaxFine) return;
    const CameraView& camera = m_frameCamera;
    const std::int32_t dx = fineX - camera.x;
    const std::int32_t dy = fineY - camera.y;
    // The vertical axis points down: a greater height gives a smaller dz, which ends up higher on
    // the screen.
    const std::int32_t dz = getTileHeightAt(fineX, fineY, plane) - height - camera.height;
    const TrigTables& trig = TrigTables::Instance();
    const std::int32_t sp = trig.sine()[camera.pitch & TrigAngleMask];
    const std::int32_t cp = trig.cosine()[camera.pitch & TrigAngleMask];
    const std::int32_t sy = trig.sine()[camera.yaw & TrigAngleMask];
    const std::int32_t cy = trig.cosine()[camera.yaw & TrigAngleMask];
    // 64-bit products: the same values wherever the 32-bit ones fit.
    const std::int64_t d1 = (std::int64_t{cy} * dy - std::int64_t{sy} * dx) >> 16;
    // The sines and cosines are scaled by 65536, and the shift by 16 brings each product back to
    // fine units. The yaw rotation comes first and gives the sideways and forward distances; the
    // pitch rotation then combines the forward one with dz.
    const std::int64_t sx = (std::int64_t{cy} * dx + std::int64_t{sy} * dy) >> 16;
    const std::int64_t sv = (std::int64_t{cp} * dz - std::int64_t{sp} * d1) >> 16;
    const std::int64_t depth = (std::int64_t{sp} * dz + std::int64_t{cp} * d1) >> 16;
    // This drops points behind the camera or very close to it, and also keeps the division below
    // away from zero.
    if (depth < NearestDepth) return;
    const double scale = m_renderContext ? m_renderContext->Viewport().Scale() : 1.0;
    const double z = m_view.scaledZoom;
    const double inverseDepth = 1.0 / static_cast<double>(depth);
    const double inverseScale = 1.0 / (scale > 0.0 ? scale : 1.0);
    // The offset from the view's centre shrinks with depth. With zoom 512, sx 100, depth 1000 and
    // scale 1 it is 51, so in a view 512 wide X is 256 + 51 = 307. A point left of the view gives
    // a negative X, which callers reject along with the -1 of a failed projection.
    m_projectedX = m_view.viewWidth / 2 + static_cast<std::int32_t>(z * static_cast<double>(sx) *
                                                                    inverseDepth * inverseScale);
    m_projectedY = m_view.viewHeight / 2 + static_cast<std::int32_t>(z * static_cast<double>(sv) *
                                                                     inverseDepth * inverseScale);
}

// Projects three points on the actor's vertical line: the top of its model, half its height, and
// 15 units below the ground. The valid flag is set even if a projection failed, so users still
// have to test for negative coordinates.
EntityAnchors Client::getActorAnchors(const Actor& actor) {
    const std::int32_t plane = m_plane & 3;
    EntityAnchors anchors;
    worldToScreen(plane, actor.m_fineX, actor.m_fineY, actor.m_lastModelHeight);
    anchors.topX = m_projectedX;
    anchors.topY = m_projectedY;
    worldToScreen(plane, actor.m_fineX, actor.m_fineY, actor.m_lastModelHeight / 2);
    anchors.middleX = m_projectedX;
    anchors.middleY = m_projectedY;
    worldToScreen(plane, actor.m_fineX, actor.m_fineY, -15);
    anchors.bottomX = m_projectedX;
    anchors.bottomY = m_projectedY;
    anchors.valid = true;
    return anchors;
}

// Does the same for a fixed point on a given plane, but starts the top 15 units higher and puts
// the bottom at ground level.
EntityAnchors Client::getPointAnchors(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                                      std::int32_t height) {
    EntityAnchors anchors;
    worldToScreen(plane, fineX, fineY, height + 15);
    anchors.topX = m_projectedX;
    anchors.topY = m_projectedY;
    worldToScreen(plane, fineX, fineY, height / 2);
    anchors.middleX = m_projectedX;
    anchors.middleY = m_projectedY;
    worldToScreen(plane, fineX, fineY, 0);
    anchors.bottomX = m_projectedX;
    anchors.bottomY = m_projectedY;
    anchors.valid = true;
    return anchors;
}

// Overlays follow the order in which the scene drew its objects, so those of nearer things cover
// those of farther ones as the models do. Two players are held back until after that walk, and
// overhead texts are merely collected on the way and drawn at the very end.
void Client::drawEntityOverlays(std::int32_t viewX, std::int32_t viewY, std::int32_t viewWidth,
                                std::int32_t viewHeight, ViewOverlayContext* context) {
    GameViewState& view = m_view;
    // Both lists describe a single pass and are filled by the drawing calls below, so they must be
    // empty before the first of them.
    view.drawnAttachments.clear();
    view.overheads.count = 0;
    const OverlayView rect{viewX, viewY, viewWidth, viewHeight, context};
    const HintArrow& hint = m_serverView.hintArrow;

    // Actors standing under another on a tile centre draw with the one that
    // covers them.
    struct Covered {
        bool player;
        std::int32_t index;
        // Kind and index of the actor standing on top; kind 1 is a player and 0 an NPC, as
        // drawCovered is called below.
        StackedActor cover;
    };
    std::vector<Covered> covered;
    // The hint arrow keeps separate indices for players and NPCs, so the one that fits the actor
    // has to be passed.
    const auto busy = [&](const Actor& actor) {
        return actor.isBusy(m_cycleCount, actor.isNpc() ? hint.npcIndex : hint.playerIndex);
    };
    // A stacked index of 0 or more marks an actor that another one covers. These are gathered
    // beforehand because the walk over the drawn tags passes over them.
    for (std::int32_t i = 0; i < m_localPlayerCount; ++i) {
        const std::int32_t index = m_localPlayerIndices[static_cast<std::size_t>(i)];
        const Player* const player = playerAt(index);
        if (player && player->m_stacked.index >= 0 && busy(*player))
            covered.push_back({true, index, player->m_stacked});
    }
    for (const std::int32_t index : m_npcIndices) {
        const Npc* const npc = npcAt(index);
        if (npc && npc->m_stacked.index >= 0 && busy(*npc))
            covered.push_back({false, index, npc->m_stacked});
    }
    // Draws every gathered actor that names this one as its cover, in the order gathered. A cover
    // may have several.
    const auto drawCovered = [&](std::int16_t kind, std::int32_t index) {
        for (const Covered& entry : covered) {
            if (entry.cover.kind != kind || entry.cover.index != index) continue;
            if (entry.player) {
                drawPlayerOverlays(entry.index, rect);
            } else {
                drawNpcOverlays(entry.index, rect);
            }
        }
    };

    // These become true only when the player's own tag turns up, so a held player that the scene
    // did not draw gets no overlays.
    bool heldLocal = false;
    bool heldPriority = false;
    if (m_scene) {
        for (const SceneTagValue tag : m_scene->drawnTags()) {
            const std::int32_t x = SceneObjectTag::getX(tag);
            const std::int32_t y = SceneObjectTag::getY(tag);
            const auto id = static_cast<std::int32_t>(SceneObjectTag::getId(tag) & 0xFFFFFFFF);
            switch (SceneObjectTag::getKind(tag)) {
                case SceneObjectTag::Player: {
                    const Player* const player = playerAt(id);
                    // A covered actor is drawn through its cover, and drawing it here too would
                    // show its overlays twice.
                    if (!player || player->m_stacked.index >= 0) break;
                    // This stands before the busy test because covered actors may have something
                    // to show when the one on top has not.
                    drawCovered(1, id);
                    if (!busy(*player)) break;
                    if (id == m_localPlayerIndex) {
                        heldLocal = true;
                    } else if (id == m_followedPlayerIndex) {
                        heldPriority = true;
                    } else {
                        drawPlayerOverlays(id, rect);
                    }
                    break;
                }
                case SceneObjectTag::Npc: {
                    const Npc* const npc = npcAt(id);
                    if (!npc || npc->m_stacked.index >= 0) break;
                    drawCovered(0, id);
                    if (busy(*npc)) drawNpcOverlays(id, rect);
                    break;
                }
                case SceneObjectTag::Location:
                    // Overlays of locations are limited to the current plane, while those of tiles
                    // are drawn for whichever plane the tag names.
                    if (SceneObjectTag::getPlane(tag) == (m_plane & 3))
                        drawMarkerOverlays(SceneObjectTag::getPlane(tag), x, y,
                                           SceneObjectTag::getLocationLayer(tag), rect);
                    break;
                case SceneObjectTag::Tile:
                    drawMarkerOverlays(SceneObjectTag::getPlane(tag), x, y,
                                       AttachedInterfaceHost::TileLayer, rect);
                    break;
                default:
                    break;
            }
        }
    }
    // Drawn after the walk so that nobody else's bars or icons cover them. The followed player
    // comes last and lies over the local one.
    if (heldLocal) drawPlayerOverlays(m_localPlayerIndex, rect);
    if (heldPriority) drawPlayerOverlays(m_followedPlayerIndex, rect);
    drawOverheadTexts(rect);
}

// The local player is taken from its own handle when there is one, whatever the table holds. Any
// other index outside the table gives null, as does an empty slot. The pointer is borrowed and
// must not outlive the player.
const Player* Client::playerAt(std::int32_t index) const {
    if (index == m_localPlayerIndex && m_localPlayerHandle) return m_localPlayerHandle.get();
    if (index < 0 || index >= MaxPlayers) return nullptr;
    return m_players[static_cast<std::size_t>(index)].get();
}

const Npc* Client::npcAt(std::int32_t index) const {
    if (index < 0 || index >= MaxNpcs) return nullptr;
    return m_npcs[static_cast<std::size_t>(index)].get();
}

// Draws the live interfaces of one anchor mode. Callers make one call per mode, so that other
// overlays can be placed between them, and the anchors carry the space used from one call to the
// next.
void Client::drawAttachedInterfaces(const Actor& actor, EntityAnchors& anchors, std::int32_t mode,
                                    const OverlayView& view) {
    if (actor.m_attachments.empty()) return;
    for (const std::int32_t id : actor.m_attachments.ids()) {
        if (m_attachedInterfaces->isLive(id) && m_attachedInterfaces->anchorMode(id) == mode)
            drawAttachedInterface(id, anchors, view);
    }
}

// Places one interface at its anchor and moves that anchor past it, so that the next one stacks
// instead of overlapping.
void Client::drawAttachedInterface(std::int32_t id, EntityAnchors& anchors,
                                   const OverlayView& view) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_attachedInterfaces->computeSize(id, view.width, view.height, width, height);
    std::int32_t x = 0;
    std::int32_t y = 0;
    switch (m_attachedInterfaces->anchorMode(id)) {
        case AttachedInterfaceHost::AnchorAbove:
            // The top moves up before drawing. With topY 100 and heights of 30 and 20, the first
            // interface starts at 70 and the second at 50.
            anchors.topY -= height;
            x = anchors.topX - width / 2;
            y = anchors.topY;
            break;
        case AttachedInterfaceHost::AnchorBelow:
            x = anchors.bottomX - width / 2;
            y = anchors.bottomY;
            // Here the anchor moves after drawing, because the interface hangs down from it.
            anchors.bottomY += height;
            break;
        default:
            // Centred interfaces leave the anchor alone, so several of them share the same centre.
            x = anchors.middleX - width / 2;
            y = anchors.middleY - height / 2;
            break;
    }
    m_attachedInterfaces->draw(id, x, y, {view.x, view.y, view.width, view.height}, view.context);
    m_view.drawnAttachments.push_back(id);
}

void Client::drawMarkerOverlays(std::int32_t plane, std::int32_t x, std::int32_t y,
                                std::int32_t layer, const OverlayView& view) {
    // This quick test comes first because most of the work below, including a new list of ids, is
    // wasted on a tile with nothing attached.
    if (!m_attachedInterfaces->tileHasAny(plane, x, y)) return;
    // Interfaces on a location are looked up at the bridge-adjusted level, while tile ones use the
    // plane as given. The position on screen uses the given plane in both cases.
    const std::int32_t recordPlane =
        layer == AttachedInterfaceHost::TileLayer ? plane : getBridgeAdjustedLevel(plane, x, y);
    const std::vector<std::int32_t> ids =
        m_attachedInterfaces->attachments(recordPlane, x, y, layer);
    if (ids.empty()) return;
    m_frameChanges.redrawNextCycle(m_cycleCount);
    // Tile interfaces are raised above the tallest object on the tile; those of locations are
    // placed from a height of 0.
    std::int32_t height = 0;
    if (layer == AttachedInterfaceHost::TileLayer && m_scene)
        height = m_scene->getTallestObjectHeight(plane, x, y);
    // Converts the tile to its centre in fine units: tile 10 becomes 10 * 128 + 64 = 1344.
    EntityAnchors anchors = getPointAnchors(plane, x * 128 + 64, y * 128 + 64, height);
    for (const std::int32_t id : ids) {
        if (m_attachedInterfaces->isLive(id)) drawAttachedInterface(id, anchors, view);
    }
}

// The order of the calls is the layout. drawActorOverheads moves the top anchor up past bars, name
// and icons, so interfaces anchored above must follow it to sit over them. Hitsplats use the
// middle anchor and come last, on top of the rest.
void Client::drawPlayerOverlays(std::int32_t index, const OverlayView& view) {
    const Player* const player = playerAt(index);
    if (!player) return;
    // Texts, bars, splats and icons count down, fade and blink by cycles.
    m_frameChanges.redrawNextCycle(m_cycleCount);
    EntityAnchors anchors = getActorAnchors(*player);
    drawAttachedInterfaces(*player, anchors, AttachedInterfaceHost::AnchorBelow, view);
    drawAttachedInterfaces(*player, anchors, AttachedInterfaceHost::AnchorCentre, view);
    // The const is cast away because drawing also tidies up: finished health bars are removed
    // here, and drawHitsplats expires slots it cannot show.
    drawActorOverheads(const_cast<Player&>(*player), anchors, true, index, view);
    drawAttachedInterfaces(*player, anchors, AttachedInterfaceHost::AnchorAbove, view);
    drawHitsplats(const_cast<Player&>(*player), anchors, view);
}

void Client::drawNpcOverlays(std::int32_t index, const OverlayView& view) {
    const Npc* const npc = npcAt(index);
    // An NPC also needs a type, and one whose transform is visible. Otherwise nothing is drawn,
    // its attached interfaces included. The order of the calls below matters as it does for
    // players.
    if (!npc || !npc->m_type || !npc->m_type->isTransformVisible()) return;
    m_frameChanges.redrawNextCycle(m_cycleCount);
    EntityAnchors anchors = getActorAnchors(*npc);
    drawAttachedInterfaces(*npc, anchors, AttachedInterfaceHost::AnchorBelow, view);
    drawAttachedInterfaces(*npc, anchors, AttachedInterfaceHost::AnchorCentre, view);
    drawActorOverheads(const_cast<Npc&>(*npc), anchors, false, index, view);
    drawAttachedInterfaces(*npc, anchors, AttachedInterfaceHost::AnchorAbove, view);
    drawHitsplats(const_cast<Npc&>(*npc), anchors, view);
}

std::shared_ptr<const Font> Client::overlayFont(std::int32_t id) const {
    return m_loadingSubsystems->fonts->textFont(static_cast<std::size_t>(id));
}

// The order of the tests decides. NPC text is shown in every mode, and m_overheadFlag2 hides a
// player's text in every mode. Mode 4 then shows even automatic chat, which the other modes drop.
// Modes 0 and 3 show the rest, mode 1 shows friends, and any other mode shows nothing.
bool Client::showsOverheadText(const Actor& actor, bool isPlayer) const {
    if (!isPlayer) return true;
    if (actor.m_overheadFlag2) return false;
    const std::int32_t mode = m_view.publicChatMode;
    if (mode == 4) return true;
    if (actor.m_overheadAutoChat) return false;
    if (mode == 0 || mode == 3) return true;
    return mode == 1 && static_cast<const Player&>(actor).isFriend(friendSystem().friends());
}

// Queues a text for drawOverheadTexts, with its measured size for the overlap test. The capacity
// is not tested here, so the caller must have done it. The text is copied and no longer depends on
// the actor.
void Client::addOverheadText(const Actor& actor, std::int32_t x, std::int32_t y) {
    OverheadTexts& list = m_view.overheads;
    const std::shared_ptr<const Font> font = overlayFont(OverheadFont);
    const auto i = static_cast<std::size_t>(list.count++);
    list.x[i] = x;
    list.y[i] = y;
    list.halfWidth[i] = font ? font->stringWidth(actor.m_overheadText) / 2 : 0;
    list.lineHeight[i] = font ? font->base() : 0;
    list.colour[i] = actor.m_overheadColour;
    list.effect[i] = actor.m_overheadEffect;
    list.cycles[i] = actor.m_overheadCycles;
    list.text[i] = actor.m_overheadText;
}

// Builds a column upwards from the head: each item first lowers anchors.topY by its own height and
// is then drawn there. From bottom to top these are text, health bars, name, icons and hint arrow.
// Without a toolkit the layout is still worked out, so the anchors come out the same.
void Client::drawActorOverheads(Actor& actor, EntityAnchors& anchors, bool isPlayer,
                                std::int32_t index, const OverlayView& view) {
    PixToolkit* const toolkit = m_renderContext ? &m_renderContext->GetPixToolkit() : nullptr;
    const auto viewClip = [&] {
        if (toolkit) toolkit->SetClip(view.x, view.y, view.x + view.width, view.y + view.height);
    };
    viewClip();
    anchors.topY += 2;
    std::int32_t lift = 0;
    // The text is left out if the head is off screen or the list is full. In both cases no room is
    // kept for it.
    if (!actor.m_overheadText.empty() && anchors.topX >= 0 &&
        m_view.overheads.count < OverheadTexts::Capacity && showsOverheadText(actor, isPlayer)) {
        addOverheadText(actor, anchors.topX, anchors.topY);
        lift = OverheadLift;
    }
    // The head is projected again, 15 units above the model, and both top coordinates are
    // replaced. The earlier shift of topY therefore affects the queued text alone, and the lift is
    // what moves the bars clear of it.
    worldToScreen(m_plane & 3, actor.m_fineX, actor.m_fineY, actor.m_lastModelHeight + 15);
    anchors.topX = m_projectedX;
    anchors.topY = m_projectedY - lift + 2;
    const bool headOnScreen = anchors.topX >= 0;

    bool drewBar = false;
    // The iterator is advanced by hand because finished bars are erased during the walk.
    for (auto bar = actor.m_healthBars.begin(); bar != actor.m_healthBars.end();) {
        HealthBarDraw draw;
        if (!healthBarAt(**bar, m_cycleCount, draw)) {
            // healthBarAt may itself have removed the last update, so this is tested after the
            // call. A bar whose updates all lie in the future is kept.
            if ((*bar)->updates().empty()) {
                bar = actor.m_healthBars.erase(bar);
            } else {
                ++bar;
            }
            continue;
        }
        const HealthBarType& type = *(*bar)->type();
        const std::shared_ptr<const Sprite> back = type.getBackSprite();
        const std::shared_ptr<const Sprite> front = type.getFrontSprite();
        drewBar = true;
        // Both sprites are needed for the sprite form; with one missing, the bar is drawn as plain
        // rectangles.
        if (back && front) {
            if (headOnScreen) {
                anchors.topY -= back->m_height;
                // The drawn width leaves out the insets, so the sprite starts one inset further
                // left than the part that fills.
                const std::int32_t left = anchors.topX - (draw.width >> 1) - draw.inset;
                if (toolkit) {
                    DrawSpriteFaded(*toolkit, *back, view.x + left, view.y + anchors.topY,
                                    draw.alpha);
                    // The right end of the visible front sprite. With left 0, width 30, inset 2
                    // and 15 filled it is 17, so the left border and the filled part show. A full
                    // bar gives 34, which takes in the right border as well.
                    const std::int32_t edge =
                        left + draw.filled + (draw.filled == draw.width ? 2 : 1) * draw.inset;
                    // The front sprite is drawn in full and cut off by the clip, which has to be
                    // restored afterwards for the next bar.
                    toolkit->IntersectClip(view.x, view.y, view.x + edge, view.y + view.height);
                    DrawSpriteFaded(*toolkit, *front, view.x + left, view.y + anchors.topY,
                                    draw.alpha);
                    viewClip();
                }
                anchors.topY -= 2;
            }
        } else {
            // A plain bar is 5 high with a gap of 2 above it. The filled part is green and the
            // rest red: width 30 with 12 filled gives 12 green and 18 red.
            anchors.topY -= 5;
            if (headOnScreen && toolkit) {
                const std::int32_t left = anchors.topX - draw.width / 2;
                toolkit->FillRect(view.x + left, view.y + anchors.topY, draw.filled, 5,
                                  Opaque | BarFull);
                toolkit->FillRect(view.x + left + draw.filled, view.y + anchors.topY,
                                  draw.width - draw.filled, 5, Opaque | BarEmpty);
            }
            anchors.topY -= 2;
        }
        ++bar;
    }
    // Keeps the 7 rows that a plain bar would take, so that names and icons do not shift when such
    // a bar appears or goes.
    if (!drewBar) anchors.topY -= 7;

    const HintArrow& hint = m_serverView.hintArrow;
    if (isPlayer) {
        const auto& player = static_cast<const Player&>(actor);
        // The name is limited to players whose m_sceneCycle is the current cycle, and to those
        // that the name settings let through.
        if (player.m_sceneCycle == m_cycleCount && getNameDisplayOptions(player)) {
            anchors.topY -= 4;
            if (const std::shared_ptr<const Font> font = overlayFont(OverheadFont); font && toolkit)
                font->drawCentered(player.m_name.displayText(), view.x + anchors.topX,
                                   view.y + anchors.topY, 0xFFFFFF, -1, *toolkit);
            anchors.topY -= 18;
        }
        // A hidden or off-screen player shows no icons and no hint arrow. The anchor keeps the
        // changes made so far.
        if (player.m_hidden || !headOnScreen) return;
        const auto drawIcon = [&](const std::vector<std::shared_ptr<const Sprite>>& set,
                                  std::int32_t icon) {
            // A negative icon number means none. A number past the set, or a sprite that is not
            // there, is skipped without taking up room.
            if (icon < 0 || static_cast<std::size_t>(icon) >= set.size() || !set[icon]) return;
            anchors.topY -= set[icon]->m_height;
            if (toolkit)
                toolkit->DrawSprite(*set[icon], view.x + anchors.topX - 12, view.y + anchors.topY);
        };
        drawIcon(m_view.headIconsFirst, player.m_headIconA);
        drawIcon(m_view.headIconsSecond, player.m_headIconB);
        // The arrow comes after both icons and so stands above them.
        if (hint.kind == HintPlayer && hint.playerIndex == index && m_view.hintSprites[1]) {
            anchors.topY -= m_view.hintSprites[1]->m_height;
            if (toolkit)
                toolkit->DrawSprite(*m_view.hintSprites[1], view.x + anchors.topX - 12,
                                    view.y + anchors.topY);
        }
        return;
    }
    auto& npc = static_cast<Npc&>(actor);
    const std::span<const std::int32_t> groups = npc.getHeadIconGroups();
    const std::span<const std::int32_t> indices = npc.getHeadIconIndices();
    // The two lists are read in pairs, up to the shorter one. A negative value in either marks an
    // empty slot.
    for (std::size_t i = 0; i < std::min(groups.size(), indices.size()); ++i) {
        if (groups[i] < 0 || indices[i] < 0) continue;
        const std::shared_ptr<const Sprite> icon = m_view.npcHeadIcons.get(groups[i], indices[i]);
        // An icon that is unavailable takes no room, so those after it move down.
        if (!icon || !headOnScreen) continue;
        anchors.topY -= icon->m_height;
        if (toolkit)
            toolkit->DrawSprite(*icon, view.x + anchors.topX - icon->m_width / 2,
                                view.y + anchors.topY);
        anchors.topY -= 2;
    }
    if (hint.kind == HintNpc && hint.npcIndex == index && headOnScreen) {
        // The 23 rows are taken even in the half of the blink when the arrow is not drawn.
        // Otherwise interfaces anchored above would jump every 10 cycles.
        anchors.topY -= 23;
        if (m_cycleCount % 20 < 10 && m_view.hintSprites[0] && toolkit)
            toolkit->DrawSprite(*m_view.hintSprites[0], view.x + anchors.topX - 12,
                                view.y + anchors.topY);
    }
}

// Finds the update in force and works out what to draw. False means nothing is to be drawn now,
// though later updates may still be waiting. The list is changed on the way, so the caller checks
// afterwards whether it has become empty.
bool Client::healthBarAt(HealthBar& bar, std::int32_t cycle, HealthBarDraw& draw) {
    std::vector<HealthBarUpdate>& updates = bar.updates();
    // The current update is the last that has started; older ones go.
    std::size_t current = updates.size();
    // With start cycles 10, 20 and 30 at cycle 25, the second update is current and the first is
    // erased below. Before cycle 10 none has started, and the list is left untouched.
    for (std::size_t i = 0; i < updates.size(); ++i) {
        if (updates[i].startCycle <= cycle) current = i;
    }
    if (current == updates.size() || !bar.type()) return false;
    updates.erase(updates.begin(), updates.begin() + static_cast<std::ptrdiff_t>(current));
    const HealthBarUpdate update = updates.front();
    const HealthBarType& type = *bar.type();
    // An update lasts for its own change plus the display time of the type. In the cycle when that
    // has passed it is removed and nothing is drawn.
    if (update.startCycle + update.duration + type.m_duration <= cycle) {
        updates.erase(updates.begin());
        return false;
    }
    // A type of width 0 has nothing to scale to.
    if (type.m_width <= 0) return false;
    const std::shared_ptr<const Sprite> back = type.getBackSprite();
    const std::shared_ptr<const Sprite> front = type.getFrontSprite();
    if (back && front) {
        // The inset is dropped when the two sides together would take up the whole sprite, since
        // the fillable width would otherwise be zero or less.
        draw.inset = 2 * type.m_inset >= front->m_width ? 0 : type.m_inset;
        draw.width = front->m_width - 2 * draw.inset;
    } else {
        draw.inset = 0;
        draw.width = type.m_width;
    }
    // Health is given on the scale of the type's width and converted to the drawn width: 15 on a
    // type width of 30 becomes 30 on a drawn width of 60.
    std::int64_t filled = std::int64_t{update.endHealth} * draw.width / type.m_width;
    const std::int32_t elapsed = cycle - update.startCycle;
    // The bar stays opaque while it is still changing; fading applies only afterwards. With a
    // change of 0 cycles, a display time of 70 and a fade start of 40, cycle 55 has 15 of 30 left,
    // which is alpha 128.
    draw.alpha = -1;
    if (elapsed < update.duration) {
        // Elapsed time is rounded down to a whole step, so the bar moves in jumps: 7 cycles with a
        // step of 3 count as 6. A step of 0 holds the starting width until the change is over.
        const std::int32_t e = type.m_step > 0 ? elapsed - elapsed % type.m_step : 0;
        const std::int64_t from = std::int64_t{update.startHealth} * draw.width / type.m_width;
        // Going from 60 to 30 over 10 cycles, 6 elapsed gives 60 - 30 * 6 / 10 = 42.
        filled = from + (filled - from) * e / update.duration;
    } else if (type.m_fadeStart >= 0) {
        // A fade start at the display length would divide by zero: no fade.
        draw.alpha = FadeAlpha(std::int64_t{update.duration} + type.m_duration - elapsed,
                               std::int64_t{type.m_duration} - type.m_fadeStart);
    }
    // Rounding must not show an actor with health left as having an empty bar, so one pixel stays
    // filled.
    if (update.endHealth > 0 && filled < 1) filled = 1;
    draw.filled = static_cast<std::int32_t>(filled);
    return true;
}

// The settings are bits. Bit 8 alone decides for the local player. For others, bit 4 shows
// everybody, bit 1 friends and bit 2 members of the friend channel.
bool Client::getNameDisplayOptions(const Player& player) const {
    const std::int32_t options = m_view.nameDisplayOptions;
    if (options == 0) return false;
    if (&player == m_localPlayerHandle.get()) return (options & 8) != 0;
    if (options & 4) return true;
    if ((options & 1) && player.isFriend(friendSystem().friends())) return true;
    return (options & 2) && player.isFriendChannelMember(friendChannel());
}

void Client::drawHitsplats(Actor& actor, EntityAnchors& anchors, const OverlayView& view) {
    bool any = false;
    // Most actors have no hitsplat in force, and this avoids setting the clip for them.
    for (const std::int32_t end : actor.m_hitsplatEndCycle) any = any || end > m_cycleCount;
    if (!any) return;
    PixToolkit* const toolkit = m_renderContext ? &m_renderContext->GetPixToolkit() : nullptr;
    if (toolkit) toolkit->SetClip(view.x, view.y, view.x + view.width, view.y + view.height);
    // Offsets from the actor's middle: the first slot is centred, the second 20 above it, and the
    // last two 10 above and 15 to either side.
    static constexpr std::array<std::array<std::int32_t, 2>, Actor::HitsplatSlots> SlotOffsets{
        {{0, 0}, {0, -20}, {-15, -10}, {15, -10}}};
    for (std::size_t slot = 0; slot < Actor::HitsplatSlots; ++slot) {
        // A reference, so that writing -1 below expires the slot in the actor itself.
        std::int32_t& end = actor.m_hitsplatEndCycle[slot];
        const std::int32_t typeId = actor.m_hitsplatType[slot];
        if (end <= m_cycleCount) continue;
        // Two types are in play: the stored one gives the time span of the slot, and the one it
        // resolves to gives the look and the motion.
        std::shared_ptr<const HitsplatType> stored =
            typeId >= 0 ? getHitsplatType(typeId) : nullptr;
        std::shared_ptr<const HitsplatType> type = stored ? stored->resolve() : nullptr;
        if (!type) {
            end = -1;
            continue;
        }
        // The second type is optional. If it is missing or does not resolve, the first is drawn by
        // itself.
        std::shared_ptr<const HitsplatType> second;
        if (actor.m_hitsplatType2[slot] >= 0) {
            if (auto secondStored = getHitsplatType(actor.m_hitsplatType2[slot]))
                second = secondStored->resolve();
        }
        // A duration of 0 would divide by zero: the slot is not shown and
        // expires.
        const std::int32_t duration = stored->m_duration;
        if (duration <= 0 || type->m_duration <= 0) {
            end = -1;
            continue;
        }
        // The hit is not due yet: with an end of 100 and a duration of 70, it appears from cycle
        // 30 on. The slot stays as it is and is tested again next time.
        if (m_cycleCount < end - duration) continue;
        // The middle anchor is off screen. The slot is not expired, as the actor may come back
        // into view before it ends.
        if (anchors.middleX <= -1) continue;
        const std::int32_t baseX = anchors.middleX + SlotOffsets[slot][0];
        const std::int32_t baseY = anchors.middleY + SlotOffsets[slot][1];
        if (toolkit)
            drawHitsplat(*toolkit, *type, second.get(), actor.m_hitsplatValue[slot],
                         actor.m_hitsplatValue2[slot], end - m_cycleCount, baseX, baseY, view);
    }
}

// Works in two passes, because the whole is centred and its total width is known only once every
// part has been measured. The first pass sets positions relative to a left edge of 0, and the
// second adds the real one and draws.
void Client::drawHitsplat(PixToolkit& toolkit, const HitsplatType& type, const HitsplatType* second,
                          std::int32_t amount, std::int32_t amount2, std::int32_t remaining,
                          std::int32_t baseX, std::int32_t baseY, const OverlayView& view) {
    // The parts of one type, held until the second pass. The shared pointers keep sprites and font
    // alive until then, and the positions are relative to the common left edge.
    struct Piece {
        const HitsplatType* type;
        std::shared_ptr<const Sprite> icon, middle, left, right;
        std::shared_ptr<const Font> font;
        std::string text;
        std::int32_t iconX = 0, leftX = 0, middleX = 0, copies = 0, textX = 0, rightX = 0;
    };
    std::array<Piece, 2> pieces;
    const std::size_t count = second ? 2 : 1;
    std::int32_t total = 0;
    for (std::size_t k = 0; k < count; ++k) {
        Piece& piece = pieces[k];
        piece.type = k == 0 ? &type : second;
        piece.icon = piece.type->getFirstSprite();
        piece.middle = piece.type->getSecondSprite();
        piece.left = piece.type->getThirdSprite();
        piece.right = piece.type->getFourthSprite();
        piece.font = piece.type->getFont();
        if (!piece.font) piece.font = overlayFont(HitsplatFont);
        piece.text = piece.type->getText(k == 0 ? amount : amount2);
        // The second type begins 2 pixels after the end of the first.
        const std::int32_t start = k == 0 ? 0 : total + 2;
        piece.iconX = start;
        const std::int32_t a = std::max(SpriteWidth(piece.icon), 0);
        // The gap of 2 after the icon stays even when there is no icon.
        piece.leftX = start + a + 2;
        const std::int32_t m = piece.leftX + std::max(SpriteWidth(piece.left), 0);
        piece.middleX = m;
        const std::int32_t g = piece.font ? piece.font->stringWidth(piece.text) : 0;
        const std::int32_t w2 = SpriteWidth(piece.middle);
        std::int32_t run = g;
        if (w2 > 0) {
            // With end pieces, the middle is repeated until it is wider than the text: a text of
            // 25 over a sprite of 10 takes 3 copies. These are 30 wide, so the text starts 2
            // further in. Without end pieces there is a single copy.
            piece.copies = piece.left || piece.right ? g / w2 + 1 : 1;
            piece.textX = m + (piece.copies * w2 - g) / 2;
            run = piece.copies * w2;
        } else {
            // With no middle sprite the text sets the width itself, and copies stays 0.
            piece.textX = m;
        }
        piece.rightX = m + run;
        total = piece.rightX + std::max(SpriteWidth(piece.right), 0);
    }
    // The caller has made sure that this duration is above 0, on which the divisions below rely.
    const std::int32_t p = type.m_duration;
    const std::int32_t q = remaining;
    // Moves from the base point to m_moveX beyond it as the remaining time runs out: with a move
    // of 20, a duration of 40 and 10 cycles left, it has gone 15. Half of the total width is taken
    // off to centre the parts.
    const std::int32_t left = view.x + baseX + type.m_moveX - type.m_moveX * q / p - (total >> 1);
    // The vertical move has the opposite sign, so a positive m_moveY makes the splat rise.
    const std::int32_t top = view.y - 12 + q * type.m_moveY / p - type.m_moveY + baseY;
    // A fade start at the duration would divide by zero: no fade.
    const std::int32_t alpha =
        type.m_fadeStart >= 0 ? FadeAlpha(q, std::int64_t{p} - type.m_fadeStart) : -1;
    for (std::size_t k = 0; k < count; ++k) {
        const Piece& piece = pieces[k];
        const auto sprite = [&](const std::shared_ptr<const Sprite>& s, std::int32_t x) {
            if (s) DrawSpriteFaded(toolkit, *s, left + x - s->m_xOffset, top, alpha);
        };
        sprite(piece.icon, piece.iconX);
        sprite(piece.left, piece.leftX);
        for (std::int32_t c = 0; c < piece.copies; ++c)
            sprite(piece.middle, piece.middleX + c * SpriteWidth(piece.middle));
        sprite(piece.right, piece.rightX);
        if (!piece.font) continue;
        // Text offset and colour come from each part's own type, whereas motion and fading come
        // from the first type for both.
        const std::int32_t baseline = top + 15 + piece.type->m_textOffsetY;
        const auto colour = static_cast<std::uint32_t>(piece.type->m_textColour);
        // The fading call is given the alpha separately, so the colour goes in without its alpha
        // byte.
        if (alpha >= 0) {
            piece.font->drawLeftAlpha(piece.text, left + piece.textX, baseline, colour, alpha,
                                      toolkit);
        } else {
            piece.font->drawLeft(piece.text, left + piece.textX, baseline, colour | Opaque, -1,
                                 toolkit);
        }
    }
}

// Moves each text up until it is clear of all those queued before it. Earlier texts are not moved
// again, so the first one queued keeps its place.
void Client::liftOverheadTexts() {
    OverheadTexts& list = m_view.overheads;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const auto a = static_cast<std::size_t>(i);
        // A text lifted clear of one neighbour may land on another already checked, so the scan
        // repeats until a full round moves nothing.
        for (bool moved = true; moved;) {
            moved = false;
            for (std::size_t j = 0; j < a; ++j) {
                // The boxes are tested with a margin of 2 pixels, so a text just lifted still
                // counts as touching. The last condition ends that: with y 100 and line height 12,
                // a text at 95 goes to 88, and 88 < 88 is false. Without it the loop would never
                // stop.
                if (list.y[a] + 2 > list.y[j] - list.lineHeight[j] &&
                    list.y[a] - list.lineHeight[a] < list.y[j] + 2 &&
                    list.x[a] - list.halfWidth[a] < list.x[j] + list.halfWidth[j] &&
                    list.x[a] + list.halfWidth[a] > list.x[j] - list.halfWidth[j] &&
                    list.y[j] - list.lineHeight[j] < list.y[a]) {
                    list.y[a] = list.y[j] - list.lineHeight[j];
                    moved = true;
                }
            }
        }
    }
}

// Draws the collected texts over everything else in the view. The positions are settled first, as
// each text is drawn where the lifting left it.
void Client::drawOverheadTexts(const OverlayView& view) {
    liftOverheadTexts();
    const OverheadTexts& list = m_view.overheads;
    const std::shared_ptr<const Font> font = overlayFont(OverheadFont);
    if (!font || !m_renderContext) return;
    PixToolkit& toolkit = m_renderContext->GetPixToolkit();
    const auto viewClip = [&] {
        toolkit.SetClip(view.x, view.y, view.x + view.width, view.y + view.height);
    };
    const std::int32_t clock = m_overlayClock;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const std::string& text = list.text[a];
        const std::int32_t x = view.x + list.x[a];
        const std::int32_t y = view.y + list.y[a];
        // In this mode every text is plain yellow, without its own colour, effect or line breaks.
        if (m_entityOverlayMode != 0) {
            font->drawCentered(text, x, y, Opaque | PlainYellow, 0, toolkit);
            continue;
        }
        const std::uint32_t colour = Opaque | overheadColour(list.colour[a], list.cycles[a], clock);
        const std::int32_t b = 150 - list.cycles[a];
        const std::int32_t effect = list.effect[a];
        // Effects 0 to 3 break the text to the width of the view; 4 and 5 keep it on one line. A
        // text with any other effect is not drawn.
        if (effect >= 0 && effect <= 3) {
            const std::array<std::int32_t, 1> widths{view.width};
            LineTable& table = LineTable::shared();
            const std::int32_t lines = font->breakLines(text, widths, table);
            for (std::int32_t k = 0; k < lines; ++k) {
                // A copy: the table is the process's and drawing may use it.
                const std::string line = table.lines[static_cast<std::size_t>(k)];
                // Further lines go downwards from the text's position, one pixel more than the
                // line height apart.
                const std::int32_t ly = y + k * (list.lineHeight[a] + 1);
                switch (effect) {
                    case 0:
                        font->drawCentered(line, x, ly, colour, 0, toolkit);
                        break;
                    case 1:
                        font->drawWave(line, x, ly, colour, clock, toolkit);
                        break;
                    case 2:
                        font->drawWave2(line, x, ly, colour, clock, toolkit);
                        break;
                    default:
                        font->drawShake(line, x, ly, colour, clock, b, toolkit);
                        break;
                }
            }
        } else if (effect == 4) {
            const std::int32_t w = font->stringWidth(text);
            // The text scrolls through a window 100 pixels wide around its centre, and the clip
            // hides what lies outside.
            toolkit.IntersectClip(x - 50, view.y, x + 50, view.y + view.height);
            // A text 60 wide starts at x + 50, the right edge of the window. At age 150 it has
            // moved 160 to x - 110, so that its end just leaves the left edge.
            font->drawLeft(text, x + 50 - b * (w + 100) / 150, y, colour, 0, toolkit);
            viewClip();
        } else if (effect == 5) {
            // The text slides in from 25 pixels above during the first 25 cycles, rests until age
            // 125, and then slides down as far again by age 150.
            const std::int32_t o = b < 25 ? b - 25 : (b > 125 ? b - 125 : 0);
            // The clip is a band around the resting line, so the text comes into view from behind
            // its upper edge and disappears behind the lower one.
            toolkit.IntersectClip(view.x, y - list.lineHeight[a] - 1, view.x + view.width, y + 5);
            font->drawCentered(text, x, y + o, colour, 0, toolkit);
            viewClip();
        }
    }
}

// Draws the arrow that points at a tile; the arrows over players and NPCs belong to
// drawActorOverheads.
void Client::drawTileHintArrow(std::int32_t viewX, std::int32_t viewY) {
    const HintArrow& hint = m_serverView.hintArrow;
    if (hint.kind != HintTile) return;
    // It blinks with the cycle counter.
    m_frameChanges.redrawNextCycle(m_cycleCount);
    // The arrow's tile is in world coordinates, so the region base is taken off before converting
    // to fine units. The offsets then place it within the tile.
    worldToScreen(m_plane & 3, (hint.tileX - m_regionBaseX) * 128 + hint.offsetX,
                  (hint.tileY - m_regionBaseY) * 128 + hint.offsetY, hint.height * 2);
    // The arrow shows for the first 10 cycles of every 20, and not at all while its point is off
    // screen.
    if (m_projectedX < 0 || m_cycleCount % 20 > 9) return;
    if (!m_view.hintSprites[0] || !m_renderContext) return;
    // The sprite is shifted so that it stands above the projected point, not to the right of and
    // below it.
    m_renderContext->GetPixToolkit().DrawSprite(*m_view.hintSprites[0], viewX + m_projectedX - 12,
                                                viewY + m_projectedY - 28);
}

}  // namespace mrth::tarnwick
