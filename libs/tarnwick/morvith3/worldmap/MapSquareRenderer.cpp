/*
 * Draws one square of the world map: its cached image, the icons of its map elements with their
 * labels, and the flash highlights over them. It is given either one whole-square entry or a set
 * of zones, along with the area's fixed elements, of which it copies those that lie in the square.
 * loadTilesAndIcons must then succeed before icons taken from locations exist. drawIcons works out
 * where elements fall on the screen and stores that in them; drawFlashes reads those positions, so
 * it has to run afterwards.
 */
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"

#include <algorithm>

#include "core/ErrorStatus.h"
#include "core/Rect.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/TextStyle.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMapFixedElement.h"
#include "tarnwick/morvith3/worldmap/WorldMapIcon.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabel.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t FlashRingRgb = 0xFFFF00;
constexpr std::int32_t FlashRingRadius = 15;
constexpr std::int32_t FlashRingAlpha = 128;
constexpr std::uint32_t FlashDotRgb = 0xFFFFFF;
constexpr std::int32_t FlashDotRadius = 7;

// A location shows an icon when it, or for a location with variants any
// of its variants, names a map element.
bool squareRendererHasElement(const LocType& type) {
    if (type.m_transforms.empty()) return type.m_mapElementId != -1;
    return std::any_of(type.m_transforms.m_ids.begin(), type.m_transforms.m_ids.end(),
                       [](std::int32_t id) {
                           // An id of -1 is a variant with no location and is skipped before the
                           // lookup.
                           return id != -1 && getLocType(id)->m_mapElementId != -1;
                       });
}

// The offset of a size drawn against its anchor by an alignment (0: from
// it, 1: centred on it, otherwise: ending at it).
std::int32_t squareRendererAligned(std::int32_t size, std::int32_t alignment) {
    // Integer division truncates: a centred size of 15 is moved by -7, while an alignment of 2
    // moves it by the full -15.
    if (alignment == 0) return 0;
    return alignment == 1 ? -size / 2 : -size;
}

// Draws the element's sprite, if it has one, moved from the anchor by the type's own horizontal
// and vertical alignment. The full size is used, not that of the stored pixels.
void drawElementSprite(const MapElementType& type, std::int32_t x, std::int32_t y,
                       PixToolkit& toolkit) {
    const std::shared_ptr<const Sprite> sprite = type.getSprite();
    if (!sprite) return;
    toolkit.DrawSprite(*sprite, x + squareRendererAligned(sprite->m_fullWidth, type.m_opcode29Value),
                       y + squareRendererAligned(sprite->m_fullHeight, type.m_opcode30Value));
}

// Draws nothing when the element has no label, the zoom hides it, or there is no font for its
// size. Fonts are looked up by the label size's id, as in makeLabel.
void drawElementLabel(const WorldMapElement& element, const MapElementType& type,
                      std::int32_t x, std::int32_t y, float pixelsPerTile,
                      const WorldMapFonts* fonts, PixToolkit& toolkit) {
    const WorldMapLabel* label = element.hasLabel() ? element.getLabel() : nullptr;
    if (label == nullptr || !label->isVisibleAtZoom(pixelsPerTile) || fonts == nullptr) return;
    const auto font = fonts->find(label->size->getId());
    if (font == fonts->end() || !font->second) return;
    // Centred across on the anchor with its top edge at y: a label 60 wide at x = 100 starts at
    // 70.
    const Rect box(x - label->width / 2, y, label->width, label->height);
    // The upper byte of the stored colour is dropped and full opacity put in its place.
    const std::uint32_t colour = (static_cast<std::uint32_t>(type.m_textColour) & 0xFFFFFFu) |
                                 0xFF000000u;
    font->second->drawLines(label->text, box, colour, 0, 1, 0, font->second->base() / 2,
                            toolkit);
}

void drawElementWithLabel(const WorldMapElement& element, std::int32_t x, std::int32_t y,
                          float pixelsPerTile, const WorldMapFonts* fonts, PixToolkit& toolkit) {
    const MapElementType* type = getMapElementType(element.getElementId());
    if (type == nullptr) return;
    drawElementSprite(*type, x, y, toolkit);
    drawElementLabel(element, *type, x, y, pixelsPerTile, fonts, toolkit);
}

// Draws the sprite again, centred on the stored screen position whatever the type's alignment,
// then the circles during the first half of the period. With period 50 they show for phases 0 to
// 24 of each cycle and are off for 25 to 49.
void drawFlashHighlight(const WorldMapElement& element, std::int32_t phase, std::int32_t period,
                        PixToolkit& toolkit) {
    const std::int32_t x = element.m_screenX;
    const std::int32_t y = element.m_screenY;
    if (const MapElementType* type = getMapElementType(element.getElementId())) {
        if (const std::shared_ptr<const Sprite> sprite = type->getSprite())
            toolkit.DrawSprite(*sprite, x - sprite->m_fullWidth / 2, y - sprite->m_fullHeight / 2);
    }
    // A period below 1 never shows the circles (the view keeps it positive).
    if (period > 0 && phase % period < period / 2) {
        // The larger, half-transparent ring goes first so that the solid dot lies on top of it.
        toolkit.FillCircleAlpha(x, y, FlashRingRadius, FlashRingRgb, FlashRingAlpha);
        toolkit.FillCircle(x, y, FlashDotRadius, FlashDotRgb);
    }
}

// Key of a tile in m_locationIcons, from its place inside the square. With x and y in 0..63 the
// two parts cannot overlap: tile (3, 5) gives 3 * 16384 + 5 = 49157.
std::int32_t squareRendererTileKey(std::int32_t x, std::int32_t y) {
    return x << 14 | y;
}

}  // namespace

// The background is made opaque whatever its upper byte held. The fonts pointer may be null, in
// which case no labels are made; otherwise the fonts must outlive the renderer, which only keeps
// the pointer.
MapSquareRenderer::MapSquareRenderer(std::int32_t squareX, std::int32_t squareY,
                                     std::uint32_t backgroundRgb, const WorldMapFonts* fonts)
    : m_squareX(squareX),
      m_squareY(squareY),
      m_backgroundColour((backgroundRgb & 0xFFFFFFu) | 0xFF000000u),
      m_fonts(fonts) {}

MapSquareRenderer::~MapSquareRenderer() = default;

void MapSquareRenderer::setSquareData(
    std::shared_ptr<MapSquareData> entry,
    std::span<const std::shared_ptr<WorldMapFixedElement>> elements) {
    // The icons came from the previous entry's locations, so they go; loadTilesAndIcons builds
    // them again.
    m_locationIcons.clear();
    m_squareData = std::move(entry);
    makeFixedElements(elements);
}

// Takes a list that may span many squares and keeps the zones that land on this one. Null entries
// are skipped.
void MapSquareRenderer::setZones(std::span<const std::shared_ptr<MapZoneData>> zones,
                                 std::span<const std::shared_ptr<WorldMapFixedElement>> elements) {
    m_locationIcons.clear();
    for (const std::shared_ptr<MapZoneData>& zone : zones) {
        if (!zone || zone->targetSquareX() != m_squareX || zone->targetSquareY() != m_squareY)
            continue;
        // The composite refuses a target zone outside the square already;
        // painting indexes the square's tiles by it.
        if (zone->getTargetZoneX() < 0 || zone->getTargetZoneX() >= MapZoneData::ZonesPerSide ||
            zone->getTargetZoneY() < 0 || zone->getTargetZoneY() >= MapZoneData::ZonesPerSide) {
            continue;
        }
        m_zones.push_back(zone);
    }
    makeFixedElements(elements);
}

// Copies the elements that lie in this square and may show on the world map, appending them to
// m_fixedElements. A copy gets its own label and sprite size, and screen positions written to it
// while drawing do not reach the element passed in.
void MapSquareRenderer::makeFixedElements(
    std::span<const std::shared_ptr<WorldMapFixedElement>> elements) {
    for (const std::shared_ptr<WorldMapFixedElement>& element : elements) {
        const MapElementType* type = getMapElementType(element->getElementId());
        if (type == nullptr || !type->m_opcode7Bit0) continue;
        const Coord& at = element->m_displayCoord;
        // A square is 64 tiles wide, so shifting by 6 gives its number: x = 3210 lies in square
        // 50.
        if (at.x >> 6 != m_squareX || at.y >> 6 != m_squareY) continue;
        const auto [width, height] = mapElementSpriteSize(*type);
        // The display coordinate serves as both places of the copy, so its world place equals its
        // place on the map.
        m_fixedElements.push_back(std::make_shared<WorldMapFixedElement>(
            element->getElementId(), at, at, makeLabel(*type), width, height));
    }
}

// Lays out an element's name, or returns null when it has no name, its text size is the none size,
// or no font is loaded for that size. Elements without a label are still drawn as a sprite.
std::shared_ptr<const WorldMapLabel> MapSquareRenderer::makeLabel(
    const MapElementType& type) const {
    if (type.m_name.empty() || m_fonts == nullptr || m_fonts->empty()) return nullptr;
    const WorldMapLabelSize& size = WorldMapLabelSize::fromId(type.m_textSize);
    if (size.isNone()) return nullptr;
    const auto found = m_fonts->find(size.getId());
    if (found == m_fonts->end() || !found->second) return nullptr;
    const Font& font = *found->second;

    auto label = std::make_shared<WorldMapLabel>();
    label->size = &size;
    label->text = type.m_name;
    const std::int32_t lineCount = font.lineCount(label->text, LabelWrapWidth);
    const std::int32_t widths[] = {LabelWrapWidth};
    // The line table is shared with other text layout, so the lines are copied into the label
    // rather than referred to.
    LineTable& table = LineTable::shared();
    const std::int32_t broken = font.breakLines(label->text, widths, table);
    for (std::int32_t i = 0; i < broken; ++i) {
        label->lines.push_back(table.lines[static_cast<std::size_t>(i)]);
        // The width becomes that of the widest broken line, not the wrap width, so the text box
        // fits closely around the text.
        label->width = std::max(label->width, font.stringWidth(label->lines.back()));
    }
    // Counts half of base() a line and multiplies before halving: base 15 with 3 lines gives 45 /
    // 2 = 22.
    label->height = font.base() * lineCount / 2;
    return label;
}

// Returns true once all tile data is there and the icons are built. False means failed or still
// pending; the icon list is then empty, and a pending load can be tried again by another call.
bool MapSquareRenderer::loadTilesAndIcons(Archive& geography) {
    m_locationIcons.clear();
    if (m_squareData) {
        ErrorStatus status;
        m_squareData->loadTiles(geography, status);
        // The status has to be looked at as well, since an entry counts as loaded even after its
        // file failed to decode.
        if (status.Failed() || !m_squareData->isLoaded()) return false;
        addLocationIcons(0, 0, SquareSide, SquareSide, *m_squareData);
        return true;
    }
    bool loaded = true;
    for (const std::shared_ptr<MapZoneData>& zone : m_zones) {
        ErrorStatus status;
        zone->loadTiles(geography, status);
        if (status.Failed()) return false;
        // The loop goes on past a zone that is still pending, so the files of the remaining zones
        // are requested in the same call.
        loaded = loaded && zone->isLoaded();
    }
    // Icons wait for the last zone, so a square never shows those of only some of its zones.
    if (!loaded) return false;
    for (const std::shared_ptr<MapZoneData>& zone : m_zones) {
        // A target zone's corner in tiles: zone (2, 5) starts at tile (16, 40), as a zone is 8
        // tiles wide.
        addLocationIcons(zone->getTargetZoneX() * MapZoneData::ZoneSide,
                         zone->getTargetZoneY() * MapZoneData::ZoneSide, MapZoneData::ZoneSide,
                         MapZoneData::ZoneSide, *zone);
    }
    return true;
}

// Adds at most one icon per tile of the given rectangle, whose coordinates are those of the target
// square. The bit test in hasLocations keeps empty tiles cheap.
void MapSquareRenderer::addLocationIcons(std::int32_t x0, std::int32_t y0, std::int32_t width,
                                         std::int32_t height, const MapSquareData& entry) {
    for (std::int32_t x = x0; x < x0 + width; ++x) {
        for (std::int32_t y = y0; y < y0 + height; ++y) {
            if (!entry.hasLocations(x, y)) continue;
            // The first location with an element, lowest level first.
            bool found = false;
            for (std::int32_t level = 0; level < entry.planeCount() && !found; ++level) {
                for (const MapLocation& location : entry.locations(level, x, y)) {
                    const std::shared_ptr<const LocType> type = getLocType(location.id);
                    if (!squareRendererHasElement(*type)) continue;
                    addLocationIcon(*type, level, x, y, entry);
                    // Set even when addLocationIcon decides not to keep the icon, so a later
                    // location on the tile does not take its place.
                    found = true;
                    break;
                }
            }
        }
    }
}

// Makes the icon of one location and files it under its tile. The display coordinate is its place
// on the map; the world coordinate is its place in the source square, with the level counted from
// the entry's lowest plane.
void MapSquareRenderer::addLocationIcon(const LocType& type, std::int32_t level, std::int32_t x,
                                        std::int32_t y, const MapSquareData& entry) {
    const Coord display(level, x + m_squareX * SquareSide, y + m_squareY * SquareSide);
    Coord world(level + entry.minPlane(), x + entry.sourceSquareX() * SquareSide,
                y + entry.sourceSquareY() * SquareSide);
    if (entry.getZoneX() >= 0) {
        // The tile's place in the square from the source zone's corner, as
        // the zone's entry gives it.
        world.x = x + (entry.getZoneX() + entry.sourceSquareX() * MapZoneData::ZonesPerSide) *
                          MapZoneData::ZoneSide;
        world.y = y + (entry.getZoneY() + entry.sourceSquareY() * MapZoneData::ZonesPerSide) *
                          MapZoneData::ZoneSide;
    }

    std::shared_ptr<WorldMapElement> icon;
    // Which element a location with variants shows can change, so it gets an icon tied to the
    // location's id. Without variants the element is settled here, label and size included.
    if (!type.m_transforms.empty()) {
        icon = std::make_shared<WorldMapIcon>(type.m_id, display, world, this);
    } else {
        const MapElementType* element = getMapElementType(type.m_mapElementId);
        std::shared_ptr<const WorldMapLabel> label;
        // Without an element definition the size stays 0 x 0 and there is no label; the keep test
        // below then drops the icon.
        std::pair<std::int32_t, std::int32_t> size{0, 0};
        if (element != nullptr) {
            label = makeLabel(*element);
            size = mapElementSpriteSize(*element);
        }
        icon = std::make_shared<WorldMapFixedElement>(type.m_mapElementId, display, world,
                                                      std::move(label), size.first, size.second);
    }
    // A variant that shows nothing now may show an element after a later
    // refresh, so such an icon stays (neither drawn nor hit until then);
    // an element kept off the world map goes.
    const MapElementType* shown = getMapElementType(icon->getElementId());
    const bool keep = shown != nullptr ? shown->m_opcode7Bit0 : !type.m_transforms.empty();
    if (keep) m_locationIcons[squareRendererTileKey(x, y)] = std::move(icon);
}

// Frees the tile arrays only. Icons and fixed elements hold their own data and stay in place, so
// they can still be drawn and hit.
void MapSquareRenderer::releaseTiles() {
    if (m_squareData) m_squareData->unloadTiles();
    for (const std::shared_ptr<MapZoneData>& zone : m_zones) zone->unloadTiles();
}

void MapSquareRenderer::drawImage(std::int32_t x, std::int32_t y, std::int32_t side,
                                  PixToolkit& toolkit) const {
    const std::shared_ptr<const Sprite> image =
        SquareImageCache::instance().get(m_squareX, m_squareY, m_pixelsPerTile);
    // Nothing is drawn when the cache holds no image for this square at the current pixels per
    // tile.
    if (!image) return;
    // Square images are opaque: the unscaled one is copied as it stands.
    if (side == image->m_width && side == image->m_height) {
        toolkit.BlitSprite(*image, x, y);
    } else {
        toolkit.DrawSpriteScaled(*image, x, y, side, side);
    }
}

// Places and draws the elements for a square drawn side pixels wide with its top left corner at
// (x, y). The method is const, yet it writes the screen position into the shared elements.
void MapSquareRenderer::drawIcons(std::int32_t x, std::int32_t y, std::int32_t side,
                                  const MapElementIdSet& hidden, PixToolkit& toolkit) const {
    const float p = static_cast<float>(side) / static_cast<float>(SquareSide);
    for (const auto& [tile, icon] : m_locationIcons) {
        if (!icon->hasElement()) continue;
        const float localX = static_cast<float>(icon->m_displayCoord.x - m_squareX * SquareSide);
        const float localY = static_cast<float>(icon->m_displayCoord.y - m_squareY * SquareSide);
        // Tile y runs upwards and screen y downwards, hence the subtraction from the lower edge.
        // With side 128, p is 2: tile (10, 20) of a square drawn at (100, 50) gives x = 20 + 100 -
        // 1 = 119 and y = 178 - 40 - 1 = 137.
        icon->m_screenX = static_cast<std::int32_t>(localX * p + static_cast<float>(x) - p * 0.5f);
        icon->m_screenY =
            static_cast<std::int32_t>(static_cast<float>(y + side) - localY * p - p * 0.5f);
        // Hidden elements have had their position stored by now, so drawFlashes can still
        // highlight them.
        if (!hidden.contains(icon->getElementId()))
            drawElementWithLabel(*icon, icon->m_screenX, icon->m_screenY, p, m_fonts, toolkit);
    }
    for (const std::shared_ptr<WorldMapFixedElement>& element : m_fixedElements) {
        if (!element->hasElement()) continue;
        // The remainder is the tile inside this square, since makeFixedElements let in no others:
        // 3210 % 64 = 10.
        const auto localX = static_cast<float>(element->m_displayCoord.x % SquareSide);
        const auto localY = static_cast<float>(element->m_displayCoord.y % SquareSide);
        element->m_screenX = static_cast<std::int32_t>(localX * p + static_cast<float>(x));
        // Row 63 is at the top: tile y = 20 with p = 2 and y = 50 gives (63 - 20) * 2 + 50 = 136.
        element->m_screenY =
            static_cast<std::int32_t>((static_cast<float>(SquareSide - 1) - localY) * p +
                                      static_cast<float>(y));
        if (!hidden.contains(element->getElementId()))
            drawElementWithLabel(*element, element->m_screenX, element->m_screenY, p, m_fonts,
                                 toolkit);
    }
}

// Highlights the elements whose ids are in flashing, at the positions drawIcons last stored.
// Location icons come first, so fixed elements are painted over them.
void MapSquareRenderer::drawFlashes(const MapElementIdSet& flashing, std::int32_t phase,
                                    std::int32_t period, PixToolkit& toolkit) const {
    for (const auto& [tile, icon] : m_locationIcons) {
        if (icon->hasElement() && flashing.contains(icon->getElementId()))
            drawFlashHighlight(*icon, phase, period, toolkit);
    }
    for (const std::shared_ptr<WorldMapFixedElement>& element : m_fixedElements) {
        if (element->hasElement() && flashing.contains(element->getElementId()))
            drawFlashHighlight(*element, phase, period, toolkit);
    }
}

void MapSquareRenderer::getHits(std::int32_t x, std::int32_t y, std::int32_t side,
                                std::int32_t pointerX, std::int32_t pointerY,
                                Elements& out) const {
    // The right and lower edges are excluded, so a pointer on a shared border belongs to one
    // square. An icon reaching past the edge is hit only while the pointer is inside its own
    // square.
    if (pointerX < x || pointerX >= x + side || pointerY < y || pointerY >= y + side) return;
    for (const auto& [tile, icon] : m_locationIcons) {
        if (icon->hasElement() && icon->hitTest(pointerX, pointerY)) out.push_back(icon);
    }
    for (const std::shared_ptr<WorldMapFixedElement>& element : m_fixedElements) {
        if (element->hasElement() && element->hitTest(pointerX, pointerY)) out.push_back(element);
    }
}

// Fixed elements come first, then location icons, including those that show no element at the
// moment; callers that need a visible one have to check hasElement.
MapSquareRenderer::Elements MapSquareRenderer::getAllElements() const {
    Elements out(m_fixedElements.begin(), m_fixedElements.end());
    for (const auto& [tile, icon] : m_locationIcons) out.push_back(icon);
    return out;
}

// Lets location icons pick up a changed variant. The set of icons stays as it is; only
// loadTilesAndIcons and the two setters change it.
void MapSquareRenderer::refreshIcons() {
    for (const auto& [tile, icon] : m_locationIcons) icon->refresh();
}

}  // namespace mrth::tarnwick
