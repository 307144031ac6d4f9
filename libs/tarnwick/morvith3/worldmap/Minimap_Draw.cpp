// The minimap in its component: the image turned about the local player,
// then tile highlights, icons, dots, the hint, the walk flag and the centre
// mark, each placed on the turned map and clipped to the component's shape.
// Once a frame: the overlays only walk the tiles and actors around the
// player and skip what lies beyond the rim before drawing it.
#include <algorithm>
#include <cmath>

#include "core/HslColour.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/script/ScriptOps4100.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t UnitZoom = 256;
constexpr std::int32_t FineTile = 128;
// The hint blinks: shown for the first half of every 20 cycles.
constexpr std::int32_t HintBlinkCycles = 20;
constexpr std::int32_t HintShownCycles = 10;
// The last NPC and player slots. A hint index beyond them is dropped before the host is asked.
constexpr std::int32_t MaxNpcSlot = 65535;
constexpr std::int32_t MaxPlayerSlot = 2047;
// A tile hint points a fixed 2 pixels into its tile.
constexpr std::int32_t TileHintInset = 2;
// The rim arrow: its box, its anchor, and how far inside the rim it sits.
constexpr std::int32_t ArrowBox = 20;
constexpr std::int32_t ArrowAnchor = 15;
constexpr std::int32_t ArrowRimInset = 25;
constexpr std::int32_t ArrowBoxLeft = 10;
constexpr std::int32_t ArrowBoxTop = 20;
// The compass turns about this point of its sprite.
constexpr std::int32_t CompassCentre = 25;
constexpr std::int32_t LabelRaise = 2;
// These two bits sit above the colour in a highlight sprite's cache key, so that filled, outlined
// and plain styles of one colour don't share a sprite.
constexpr std::int32_t HighlightFill = 0x1000000;
constexpr std::int32_t HighlightMarked = 0x2000000;
// Sixteenths of a pixel, 65536 a turn and 4096 = 1:1 for the rotated blit.
constexpr std::int32_t SubPixels = 16;
constexpr std::int32_t HighlightUnitScale = 4096;
// Turns yaw steps into the blit's angle: 2048 x 32 = 65536. Yaw 512, a quarter turn, is passed as
// 65535 - 16384 = 49151.
constexpr std::int32_t HighlightTurnSteps = 32;
constexpr std::int32_t CentreMark = 3;

// The width only switches the outline on or off here; on the minimap the border is one pixel wide
// whatever its value.
bool HasTileOutline(const SceneHighlight& style) {
    return (style.flags & SceneHighlight::OutlineTile) != 0 && style.outlineWidth != 0;
}

// Only the low byte of the alpha counts, so a value of 256 is no fill.
bool HasTileFill(const SceneHighlight& style) {
    return (style.flags & SceneHighlight::FillTile) != 0 && (style.fillAlpha & 0xFF) != 0;
}

std::span<const std::int32_t> Starts(const SpriteMask& mask) {
    return mask.starts;
}
std::span<const std::int32_t> Lengths(const SpriteMask& mask) {
    return mask.lengths;
}

}  // namespace

// The table values are scaled by 65536, which the shift by 16 takes out again, rounding down. At
// yaw 512, where the sine is one and the cosine zero, an offset of (10, 0) becomes (0, -10): what
// lay east is now below the centre. The 64-bit products leave room for hint tiles far outside the
// region.
std::pair<std::int64_t, std::int64_t> Minimap::rotateOffset(std::int64_t dx, std::int64_t dy,
                                                            std::int32_t yaw) {
    const std::int32_t angle = yaw & TrigAngleMask;
    const std::int64_t sine = TrigTables::Instance().sine()[angle];
    const std::int64_t cosine = TrigTables::Instance().cosine()[angle];
    return {(dx * cosine + dy * sine) >> 16, (dy * cosine - dx * sine) >> 16};
}

// At scale 4 a pixel is 32 fine units, so 6464, the middle of tile 50, gives 202. Player and
// markers are both converted here before they are subtracted, so they are truncated alike.
std::int32_t Minimap::finePixels(std::int32_t fine, std::int32_t scale) {
    // The factor is worked as 1 / (128 / scale) in single precision.
    const float factor = 1.0f / (static_cast<float>(FineTile) / static_cast<float>(scale));
    return static_cast<std::int32_t>(static_cast<float>(fine) * factor);
}

// Makes one tile's square, scale pixels a side, with a one-pixel border and an inside that may
// differ in alpha. The palette colour loses its top byte first, so that the alpha can be put
// there.
std::shared_ptr<Sprite> Minimap::buildTileHighlightSprite(std::int32_t scale,
                                                          const SceneHighlight& style) {
    // The core's HSL palette, built on first use.
    const std::uint32_t colour = BuildHslPalette()[style.colour] & 0xFFFFFF;
    const std::uint32_t alpha = style.fillAlpha & 0xFF;
    const bool outline = HasTileOutline(style);
    const bool fill = HasTileFill(style);
    // Without an outline the border takes the fill's alpha, so a filled tile is even right to its
    // edge; with neither flag it is 0.
    const std::uint32_t outlineAlpha =
        outline ? 255 : ((style.flags & SceneHighlight::FillTile) != 0 ? alpha : 0);
    const std::uint32_t fillAlpha = fill ? alpha : 0;
    // With an outline and a fill alpha of 100 the mean is 355 >> 1 = 177. Scales up to 4 use that
    // for border and inside alike; larger ones use 255 and 100.
    const std::uint32_t mean = (outlineAlpha + fillAlpha) >> 1;
    // Small tiles blend both alphas into one: the outline is all there is.
    const std::uint32_t border = colour | (scale > 4 ? outlineAlpha : mean) << 24;
    const std::uint32_t inner = colour | (scale > 4 ? fillAlpha : mean) << 24;
    auto sprite = std::make_shared<Sprite>(scale, scale);
    for (std::int32_t y = 0; y < scale; ++y) {
        for (std::int32_t x = 0; x < scale; ++x) {
            const bool edge = x == 0 || y == 0 || x == scale - 1 || y == scale - 1;
            std::uint32_t& pixel =
                sprite->m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) +
                                 static_cast<std::size_t>(x)];
            // At scale 2 all four pixels are edge. Without a fill the inner pixels stay as the new
            // sprite holds them.
            if (edge) {
                pixel = border;
            } else if (fill && scale > 2) {
                pixel = inner;
            }
        }
    }
    return sprite;
}

// Null while the marker set is not loaded or too short; drawMarkerSprite then draws nothing.
const Sprite* Minimap::marker(std::size_t index) const {
    return index < m_markers.size() ? m_markers[index].get() : nullptr;
}

// Centres a sprite on an offset from the player and answers its corner relative to the component.
// The full size counts, not the trimmed one, so trimming doesn't shift a marker. In a mask 152
// wide, a 5-pixel sprite at rx 20 gets left 76 + 20 - 2 = 94. A null sprite has size 0, so a dot's
// label can be placed without it.
Minimap::Placed Minimap::placeSprite(const Frame& frame, std::int64_t dx, std::int64_t dy,
                                     const Sprite* sprite) const {
    Placed at;
    // Measured before the turn, which leaves distances alone but for rounding.
    at.distanceSquared = dx * dx + dy * dy;
    const auto [rx, ry] = rotateOffset(dx, dy, frame.view.yaw);
    const std::int32_t w = sprite != nullptr ? sprite->m_fullWidth : 0;
    const std::int32_t h = sprite != nullptr ? sprite->m_fullHeight : 0;
    at.left = static_cast<std::int32_t>(frame.mask->width / 2 + rx - w / 2);
    // The turned y is subtracted because it grows northwards while rows grow downwards.
    at.top = static_cast<std::int32_t>(frame.mask->height / 2 - h / 2 - ry);
    return at;
}

// The limits are squares of pixel distances: up to 50 the sprite is drawn plain, up to 80 through
// the shape mask, and beyond that not at all. A null sprite is skipped.
void Minimap::drawMarkerSprite(const Frame& frame, const Sprite* sprite, const Placed& at) {
    if (sprite == nullptr || at.distanceSquared > MarkerDistanceSquared) return;
    PixToolkit& toolkit = *frame.toolkit;
    if (at.distanceSquared <= PlainDistanceSquared) {
        toolkit.DrawSprite(*sprite, frame.x + at.left, frame.y + at.top);
        return;
    }
    // The masked blit reads the stored pixels: their offsets place them.
    toolkit.DrawSpriteMasked(*sprite, at.left + sprite->m_xOffset, at.top + sprite->m_yOffset,
                             frame.x, frame.y, frame.mask->width, frame.mask->height,
                             Starts(*frame.mask), Lengths(*frame.mask));
}

void Minimap::drawMarkerAt(const Frame& frame, const Sprite* sprite, std::int64_t dx,
                           std::int64_t dy) {
    drawMarkerSprite(frame, sprite, placeSprite(frame, dx, dy, sprite));
}

// The kind indexes the arrays unchecked, so callers pass only MinimapDot values. The label is a
// callable, run only when the kind has labels on and the dot is in range, which spares a name
// lookup for the rest.
template <typename Label>
void Minimap::drawDot(const Frame& frame, std::int32_t kind, std::int64_t dx, std::int64_t dy,
                      const Label& label) {
    const Sprite* const sprite = m_dotSprites[static_cast<std::size_t>(kind)].get();
    const Placed at = placeSprite(frame, dx, dy, sprite);
    drawMarkerSprite(frame, sprite, at);
    if (!m_dotStyles[static_cast<std::size_t>(kind)].label ||
        at.distanceSquared > MarkerDistanceSquared) {
        return;
    }
    Placed labelAt = at;
    labelAt.top -= LabelRaise;
    drawDotLabel(frame, kind, label(), labelAt);
}

// Writes the text in lower case and in the dot's fill colour. Position and distance come from the
// dot's own placement; the mask carries the component's corner and its row spans, so that letters
// are cut at the rim.
void Minimap::drawDotLabel(const Frame& frame, std::int32_t kind, const std::string& text,
                           const Placed& at) {
    if (text.empty() || at.distanceSquared > MarkerDistanceSquared || !m_labelFont) return;
    const std::string lower = ScriptOps4100::changeCase(text, ScriptOps4100::Case::Lower);
    const GlyphMask mask{frame.x, frame.y, frame.mask->height, Starts(*frame.mask),
                         Lengths(*frame.mask)};
    const auto colour =
        static_cast<std::uint32_t>(m_dotStyles[static_cast<std::size_t>(kind)].fill) & 0xFFFFFF;
    m_labelFont->drawCenteredMasked(lower, at.left, at.top, colour, *frame.toolkit, mask);
}

// Gives the target's offset from the local player in map pixels, not yet turned. On false, dx and
// dy are untouched and must not be used: there is no hint, its index is out of range, or the slot
// is empty.
bool Minimap::hintOffset(const Frame& frame, const MinimapHint& hint, std::int64_t& dx,
                         std::int64_t& dy) const {
    const std::int32_t s = m_scale;
    switch (hint.type) {
        case MinimapHint::Npc: {
            MinimapNpc npc;
            if (hint.npcIndex < 0 || hint.npcIndex > MaxNpcSlot || !m_host.npc(hint.npcIndex, npc))
                return false;
            dx = finePixels(npc.fineX, s) - frame.px;
            dy = finePixels(npc.fineY, s) - frame.py;
            return true;
        }
        case MinimapHint::Player: {
            MinimapPlayer player;
            if (hint.playerIndex < 0 || hint.playerIndex > MaxPlayerSlot ||
                !m_host.player(hint.playerIndex, player)) {
                return false;
            }
            dx = finePixels(player.fineX, s) - frame.px;
            dy = finePixels(player.fineY, s) - frame.py;
            return true;
        }
        case MinimapHint::Tile:
            // World tiles lose the region's base first: at scale 4, tile 3205 with base 3200 is at
            // pixel 4 x 5 + 2 = 22, less the player's. The target may lie outside the region,
            // hence the 64-bit sums.
            dx = std::int64_t{s} * (std::int64_t{hint.tileX} - frame.view.baseX) + TileHintInset -
                 frame.px;
            dy = std::int64_t{s} * (std::int64_t{hint.tileY} - frame.view.baseY) + TileHintInset -
                 frame.py;
            return true;
        default:
            return false;
    }
}

// A hint up to 65 pixels away is drawn as the hint marker at its place, and a farther one as an
// arrow at the rim. From 300 pixels on it falls through to the marker again, whose own limit of 80
// rejects it, so nothing is drawn.
void Minimap::drawHintMarker(const Frame& frame, std::int64_t dx, std::int64_t dy) {
    const std::int64_t distanceSquared = dx * dx + dy * dy;
    if (distanceSquared >= ArrowDistanceSquared && distanceSquared < HintDistanceSquared) {
        if (!m_hintArrow) return;
        const auto [rx, ry] = rotateOffset(dx, dy, frame.view.yaw);
        // With x passed first, the angle is 0 straight up and grows clockwise, which is why the
        // sine moves the arrow across and the cosine moves it up.
        const double theta = std::atan2(static_cast<double>(rx), static_cast<double>(ry));
        const std::int32_t w = frame.mask->width;
        const std::int32_t h = frame.mask->height;
        // In a mask 152 wide the radius is 76 - 25 = 51; for a target due right the box's left
        // edge is then at 76 - 10 + 51 = 117.
        const double radius = w / 2 - ArrowRimInset;
        frame.toolkit->DrawSpriteRotated(
            *m_hintArrow, frame.x + w / 2 - ArrowBoxLeft + static_cast<std::int32_t>(std::sin(theta) * radius),
            frame.y + h / 2 - ArrowBoxTop - static_cast<std::int32_t>(std::cos(theta) * radius),
            ArrowBox, ArrowBox, ArrowAnchor, ArrowAnchor, theta, UnitZoom);
        return;
    }
    drawMarkerAt(frame, marker(1), dx, dy);
}

// Draws one tile's highlight from a cache of sprites built at the current scale. The cache has to
// be emptied when the scale changes, as the key does not include it.
void Minimap::drawTileHighlight(const Frame& frame, const SceneHighlight& style, std::int64_t dx,
                                std::int64_t dy) {
    const bool fill = HasTileFill(style);
    const std::int32_t key = style.colour | (fill ? HighlightFill : 0) |
                             (fill || HasTileOutline(style) ? HighlightMarked : 0);
    // The binary search needs the vector sorted by key; inserting at the place it found keeps it
    // so.
    auto found = std::lower_bound(
        m_highlightSprites.begin(), m_highlightSprites.end(), key,
        [](const HighlightEntry& entry, std::int32_t wanted) { return entry.first < wanted; });
    // The first style of a key sets its sprite's alphas.
    if (found == m_highlightSprites.end() || found->first != key)
        found = m_highlightSprites.insert(found, {key, buildTileHighlightSprite(m_scale, style)});
    // Tested after the lookup, so even a tile out of range leaves its sprite in the cache.
    if (dx * dx + dy * dy > MarkerDistanceSquared) return;
    const Sprite& sprite = *found->second;
    const auto [rx, ry] = rotateOffset(dx, dy, frame.view.yaw);
    const std::int32_t cx = frame.x + frame.mask->width / 2 + static_cast<std::int32_t>(rx);
    const std::int32_t cy = frame.y + frame.mask->height / 2 - static_cast<std::int32_t>(ry);
    // Its south-west corner on the tile's, turned against the map.
    frame.toolkit->DrawSpriteRotatedScaled(
        sprite, 0, sprite.m_height * SubPixels, cx * SubPixels, cy * SubPixels,
        0xFFFF - (frame.view.yaw & TrigAngleMask) * HighlightTurnSteps, HighlightUnitScale);
}

// Goes by the level the image was rendered for, not the player's, so highlights match the picture
// beneath them until the next render. At a rendered level of -1 none are drawn.
void Minimap::drawTileHighlights(const Frame& frame, const TileWindow& window) {
    const Scene* const scene = m_host.scene();
    if (scene == nullptr || !validLevel(m_renderedLevel)) return;
    if (!scene->hasTileMarkers(m_renderedLevel)) return;
    const std::span<const SceneMinimapTile> entries = scene->minimapTiles(m_renderedLevel);
    const std::int32_t s = m_scale;
    // The records are indexed x x height + y by the scene's own size, so the window is also cut to
    // it; otherwise a scene smaller than the region would be read past its end.
    const std::int32_t endX = std::min(window.endX, scene->width());
    const std::int32_t endY = std::min(window.endY, scene->height());
    for (std::int32_t x = window.firstX; x < endX; ++x) {
        const SceneMinimapTile* const column = entries.data() + x * scene->height();
        for (std::int32_t y = window.firstY; y < endY; ++y) {
            // Only a tile with an active highlight has a marker.
            if ((column[y].records & SceneMinimapTile::Highlighted) == 0) continue;
            const std::optional<SceneHighlight> style = scene->getTileMarker(m_renderedLevel, x, y);
            if (!style || !HighlightStyle::marksTile(*style)) continue;
            // No half tile is added, unlike for icons and items: the highlight is pinned by its
            // south-west corner.
            drawTileHighlight(frame, *style, std::int64_t{x} * s - frame.px,
                              std::int64_t{y} * s - frame.py);
        }
    }
}

// Icons too follow the rendered level, and are left out below the minimum icon scale.
void Minimap::drawIcons(const Frame& frame) {
    if (m_scale < m_iconMinScale || !validLevel(m_renderedLevel)) return;
    const std::int32_t s = m_scale;
    auto& icons = m_icons[static_cast<std::size_t>(m_renderedLevel)];
    for (std::int32_t i = 0; i < m_iconCounts[static_cast<std::size_t>(m_renderedLevel)]; ++i) {
        MinimapIcon& icon = icons[static_cast<std::size_t>(i)];
        // The sprite is kept in the icon once found. While the element or its sprite is missing,
        // the lookup is repeated each frame and nothing is drawn for it.
        if (!icon.sprite) {
            if (const MapElementType* element = getMapElementType(icon.elementId))
                icon.sprite = element->getSprite();
        }
        drawMarkerAt(frame, icon.sprite.get(), std::int64_t{s} * icon.x + s / 2 - frame.px,
                     std::int64_t{s} * icon.y + s / 2 - frame.py);
    }
}

void Minimap::drawGroundItems(const Frame& frame, const TileWindow& window) {
    if (!isDotVisible(MinimapDot::GroundItem)) return;
    const std::int32_t s = m_scale;
    // Clearing keeps the capacity, so a frame with no more items than before needs no allocation.
    m_groundItems.clear();
    m_host.topGroundItems(frame.view.level, window.firstX, window.endX, window.firstY, window.endY,
                          m_groundItems);
    for (const MinimapGroundItem& item : m_groundItems) {
        const std::int32_t objectId = item.objectId;
        // Dots sit on the tile's middle: at scale 4, tile 50 is at 50 x 4 + 2 = 202.
        drawDot(frame, MinimapDot::GroundItem, std::int64_t{item.x} * s + s / 2 - frame.px,
                std::int64_t{item.y} * s + s / 2 - frame.py,
                [objectId] { return getObjType(objectId)->m_name; });
    }
}

void Minimap::drawNpcs(const Frame& frame) {
    if (!isDotVisible(MinimapDot::Npc)) return;
    const std::int32_t s = m_scale;
    for (const std::int32_t slot : m_host.activeNpcs()) {
        MinimapNpc npc;
        if (!m_host.npc(slot, npc) || !npc.visible || !npc.type) continue;
        std::shared_ptr<const NpcType> type = npc.type;
        // A type with transforms is replaced by the one getMultiNpc picks, which may be null. The
        // minimap and interaction flags are then read from that one, not from the base type.
        if (!type->m_transforms.empty()) type = type->getMultiNpc();
        if (!type || !type->m_showOnMinimap || !type->m_interactable) continue;
        // Placed by fine position, so a walking NPC's dot can move by less than a tile.
        drawDot(frame, MinimapDot::Npc, finePixels(npc.fineX, s) - frame.px,
                finePixels(npc.fineY, s) - frame.py, [this, slot] { return m_host.npcName(slot); });
    }
}

// Gives each other player one dot kind, the first that fits: friend, team, friend channel, clan
// mate, then plain player. The local player is left out, as the centre mark stands for it.
void Minimap::drawPlayers(const Frame& frame) {
    const std::int32_t s = m_scale;
    for (const std::int32_t slot : m_host.activePlayers()) {
        MinimapPlayer player;
        if (slot == frame.view.localIndex || !m_host.player(slot, player) || !player.visible ||
            player.hidden) {
            continue;
        }
        // The host is asked about ignoring only when ignored players are to be hidden.
        if (!m_showIgnoredPlayers && m_host.isIgnored(slot)) continue;
        std::int32_t kind = MinimapDot::Player;
        if (m_host.isFriend(slot)) {
            kind = MinimapDot::Friend;
        } else if (frame.view.localTeam != 0 && frame.view.localTeam == player.team) {
            kind = MinimapDot::Team;
        } else if (m_host.isFriendChannelMember(slot)) {
            kind = MinimapDot::FriendChannel;
        } else if (m_host.isClanMate(slot)) {
            kind = MinimapDot::ClanMate;
        }
        // Tested after the kind is chosen: with friend dots off, a friend is not drawn at all
        // rather than as a plain player.
        if (!isDotVisible(kind)) continue;
        drawDot(frame, kind, finePixels(player.fineX, s) - frame.px,
                finePixels(player.fineY, s) - frame.py,
                [this, slot] { return m_host.playerName(slot); });
    }
}

// Draws from the bottom up, so later overlays cover earlier ones and the centre mark lies on top.
// The local mask pointer keeps the shape alive for the whole call, since the frame holds only a
// raw pointer to it.
bool Minimap::draw(PixToolkit& toolkit, const Component& component, std::int32_t x,
                   std::int32_t y, const MinimapHint& hint) {
    bool ready = true;
    const std::shared_ptr<const SpriteMask> mask = component.getSpriteMask(false, ready);
    if (!mask) return false;
    const std::int32_t w = mask->width;
    const std::int32_t h = mask->height;
    // Set before anything is painted, and left at the component's box on return.
    toolkit.SetClip(x, y, x + w, y + h);
    Frame frame;
    frame.toolkit = &toolkit;
    frame.mask = mask.get();
    frame.x = x;
    frame.y = y;
    // Read once, so that every overlay uses the same position and yaw as the image.
    frame.view = m_host.view();
    // Blacked out by the server, or nothing to centre on yet.
    if (m_state == 2 || m_state == 5 || !frame.view.hasLocalPlayer || !m_imageSprite) {
        toolkit.DrawSpanMask(x, y, Starts(*mask), Lengths(*mask));
        return true;
    }
    const std::int32_t s = m_scale;
    // These must be set before any overlay runs, as each offset is taken from them.
    frame.px = finePixels(frame.view.fineX, s);
    frame.py = finePixels(frame.view.fineY, s);
    // The blit centres on the player's pixel in the image, whose rows run from north to south. At
    // scale 4 with both coordinates at pixel 202, that is column 202 + 48 = 250 and row 416 - 202
    // + 48 = 262.
    toolkit.DrawSpriteRotatedMasked(*m_imageSprite, x, y, w, h, frame.px + Margin,
                                    s * RegionTiles - frame.py + Margin,
                                    frame.view.yaw & TrigAngleMask, UnitZoom, Starts(*mask),
                                    Lengths(*mask));

    const std::int32_t tileX = frame.view.fineX >> 7;
    const std::int32_t tileY = frame.view.fineY >> 7;
    // Half the component's width in tiles: 152 / 4 / 2 = 19. A player on tile 50 gets the window
    // 30 to 70, end excluded, and near the border it is cut to the region's 104 tiles.
    const std::int32_t reach = w / s / 2;
    TileWindow window;
    window.firstX = std::max(0, tileX - reach - 1);
    window.endX = std::min(RegionTiles, tileX + reach + 1);
    window.firstY = std::max(0, tileY - reach - 1);
    window.endY = std::min(RegionTiles, tileY + reach + 1);

    drawTileHighlights(frame, window);
    drawIcons(frame);
    drawGroundItems(frame, window);
    drawNpcs(frame);
    drawPlayers(frame);
    // The second remainder keeps the phase within 0..19 for a negative cycle too: -3 becomes 17.
    const std::int32_t phase = ((frame.view.cycle % HintBlinkCycles) + HintBlinkCycles) %
                               HintBlinkCycles;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    // The phase is tested first, so the host isn't asked for the target in the hidden half of the
    // blink.
    if (phase < HintShownCycles && hintOffset(frame, hint, dx, dy)) drawHintMarker(frame, dx, dy);
    if (frame.view.destinationX != 0) {
        drawMarkerAt(frame, marker(0),
                     std::int64_t{s} * frame.view.destinationX + s / 2 - frame.px,
                     std::int64_t{s} * frame.view.destinationY + s / 2 - frame.py);
    }
    if (!frame.view.localHidden)
        toolkit.FillRect(x + w / 2 - 1, y + h / 2 - 1, CentreMark, CentreMark, CentreColour);
    return true;
}

// Blacked out from state 3 up, while the map is blacked out in 2 and 5: state 2 hides the map
// alone, 3 and 4 the compass alone, and 5 both. Until the compass sprite is loaded nothing is
// drawn.
void Minimap::drawCompass(PixToolkit& toolkit, const Component& component, std::int32_t x,
                          std::int32_t y, std::int32_t yaw) {
    bool ready = true;
    const std::shared_ptr<const SpriteMask> mask = component.getSpriteMask(false, ready);
    if (!mask) return;
    if (m_state >= 3) {
        toolkit.DrawSpanMask(x, y, Starts(*mask), Lengths(*mask));
        return;
    }
    if (!m_compass) return;
    toolkit.DrawSpriteRotatedMasked(*m_compass, x, y, mask->width, mask->height, CompassCentre,
                                    CompassCentre, yaw & TrigAngleMask, UnitZoom, Starts(*mask),
                                    Lengths(*mask));
}

}  // namespace mrth::tarnwick
