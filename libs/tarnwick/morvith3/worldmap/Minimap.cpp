// The minimap's lifetime, its image and sprite sets, the dot styles, the
// zoom and the map-function icon tables.
#include "tarnwick/morvith3/worldmap/Minimap.h"

#include <algorithm>

#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

// The graphics-defaults entries of the four sets: the loading stages take
// 3, 4, 5, 6, 8, 10 and 11, the minimap the others in the order compass,
// hint arrow, marker set, dot base set.
constexpr std::size_t CompassEntry = 1;
constexpr std::size_t HintArrowEntry = 2;
constexpr std::size_t MarkerSetEntry = 7;
constexpr std::size_t DotBaseSetEntry = 9;
// Every dot kind is made from this one sprite of the set, so a set with fewer than three sprites
// yields no dots.
constexpr std::size_t DotBaseIndex = 2;

constexpr std::uint32_t Black = 0xFF000000;

struct DefaultDotStyle {
    std::int32_t fill;
    std::int32_t outline;
};
// The kind is the index, so the row order is fixed. A missing last row would still compile and
// give black for both colours.
constexpr std::array<DefaultDotStyle, MinimapDot::Kinds> DefaultDotStyles{{
    {0x11D614, 0x11B30E},  // friend
    {0x2E0BDE, 0x0A1494},  // team mate
    {0xA710E8, 0x4F0459},  // friend channel
    {0xEBA709, 0xBA860D},  // clan mate
    {0xFFFFFF, 0xDEDEDE},  // any other player
    {0xFF0000, 0xBD0000},  // ground items
    {0xFFF200, 0xC9BF00},  // NPC
}};

bool ValidKind(std::int32_t kind) {
    return kind >= 0 && kind < MinimapDot::Kinds;
}

// A static instance lets icon() return a reference even when there is no such icon.
const MinimapIcon& EmptyIcon() {
    static const MinimapIcon empty;
    return empty;
}

}  // namespace

Minimap::Minimap(MinimapHost& host) : m_host(host) {}

Minimap::~Minimap() {
    releaseSprites();
}

// Replaces the image and everything built on it. The sprite and the toolkit take the array and its
// side length, so both must be renewed together with m_image.
void Minimap::setScale(std::int32_t scale) {
    m_scale = std::clamp(scale, MinScale, MaxScale);
    m_side = m_scale * RegionTiles + 2 * Margin;
    // Each side is widened before the multiplication, so the product is not formed in 32 bits.
    const auto pixels = static_cast<std::size_t>(m_side) * static_cast<std::size_t>(m_side);
    // Black until the first render: an unrendered map shows no holes.
    m_image = SharedArray<std::uint32_t>::Make(pixels, Black);
    m_imageSprite = std::make_shared<Sprite>(m_image, m_side, m_side);
    // An existing toolkit is set up again in place, so a pointer to it stays valid across zoom
    // changes.
    if (m_imageToolkit) {
        m_imageToolkit->Init(m_image, m_side, m_side);
    } else {
        m_imageToolkit = std::make_unique<SoftwarePixToolkit>(m_image, m_side, m_side);
    }
}

// Can be called repeatedly: the map scenes are replaced each time, but the other four sets are
// loaded only while they are missing. A negative entry in the defaults means there is nothing to
// load.
std::int32_t Minimap::loadSprites(std::vector<std::shared_ptr<IndexedSprite>> mapScenes,
                                  Archive& sprites, const GraphicsDefaults& defaults) {
    m_mapScenes = std::move(mapScenes);
    // Counted before the loads below, so a first call returns 0 even if it loads everything, and
    // the next call then returns 4.
    const std::int32_t present = (m_compass ? 1 : 0) + (m_hintArrow ? 1 : 0) +
                                 (m_markers.empty() ? 0 : 1) + (m_dotBases.empty() ? 0 : 1);
    const auto group = [&defaults](std::size_t entry) { return defaults.sprite(entry); };
    if (!m_compass && group(CompassEntry) >= 0) m_compass = loadSprite(sprites, group(CompassEntry));
    if (!m_hintArrow && group(HintArrowEntry) >= 0)
        m_hintArrow = loadSprite(sprites, group(HintArrowEntry));
    if (m_markers.empty() && group(MarkerSetEntry) >= 0)
        m_markers = loadSpriteArray(sprites, group(MarkerSetEntry), 0);
    if (m_dotBases.empty() && group(DotBaseSetEntry) >= 0)
        m_dotBases = loadSpriteArray(sprites, group(DotBaseSetEntry), 0);
    return present;
}

// Call this after loadSprites: setDotStyle builds the dots from the base set, and without it only
// the styles are stored.
void Minimap::initDots(std::shared_ptr<const Font> labelFont) {
    for (std::int32_t kind = 0; kind < MinimapDot::Kinds; ++kind) {
        const DefaultDotStyle& style = DefaultDotStyles[static_cast<std::size_t>(kind)];
        setDotStyle(kind, style.fill, style.outline, 0);
        setDotVisible(kind, true);
        setDotOption(kind, false);
    }
    m_labelFont = std::move(labelFont);
}

void Minimap::untrimHintArrow() {
    if (m_hintArrow) m_hintArrow->expandToFullSize();
}

// Styles, image and icon tables stay. Afterwards loadSprites finds its sets missing and loads them
// again, and the emptied dots make setDotStyle rebuild even for an unchanged style.
void Minimap::releaseSprites() {
    m_highlightSprites.clear();
    m_markers.clear();
    m_dotBases.clear();
    m_compass.reset();
    m_hintArrow.reset();
    m_labelFont.reset();
    m_mapScenes.clear();
    for (std::shared_ptr<Sprite>& dot : m_dotSprites) dot.reset();
}

void Minimap::setDotStyle(std::int32_t kind, std::int32_t fill, std::int32_t outline,
                          std::int32_t width) {
    if (!ValidKind(kind) || width < 0 || width > MaxDotOutlineWidth) return;
    MinimapDotStyle& style = m_dotStyles[static_cast<std::size_t>(kind)];
    std::shared_ptr<Sprite>& dot = m_dotSprites[static_cast<std::size_t>(kind)];
    // The test for an existing dot matters: after the base set arrives, setting the same style
    // again must still build the sprite.
    if (dot && style.fill == fill && style.outline == outline && style.width == width) return;
    // Stored before the base is looked up, so getDotStyle reports the new style even when no
    // sprite can be made.
    style.fill = fill;
    style.outline = outline;
    style.width = width;
    // Without its base the dot stays undrawn until a later style finds it.
    if (m_dotBases.size() <= DotBaseIndex || !m_dotBases[DotBaseIndex]) {
        dot.reset();
        return;
    }
    // The order counts. Colouring comes first so that the fill does not tint the outline, and
    // padding comes before outlining to make room for it. A width of 2 pads by 2 and outlines
    // twice; a width of 0 adds no outline.
    std::shared_ptr<Sprite> sprite = m_dotBases[DotBaseIndex]->toFullSize();
    sprite->multiplyColour(static_cast<std::uint32_t>(fill) & 0xFFFFFF);
    sprite->pad(width);
    for (std::int32_t i = 0; i < width; ++i)
        sprite->outline(static_cast<std::uint32_t>(outline) & 0xFFFFFF);
    dot = std::move(sprite);
}

std::array<std::int32_t, 3> Minimap::getDotStyle(std::int32_t kind) const {
    // An unknown kind reports an outline width of 2, not the 0 that initDots sets.
    if (!ValidKind(kind)) return {0, 0, 2};
    const MinimapDotStyle& style = m_dotStyles[static_cast<std::size_t>(kind)];
    return {style.fill, style.outline, style.width};
}

void Minimap::setDotVisible(std::int32_t kind, bool on) {
    if (ValidKind(kind)) m_dotStyles[static_cast<std::size_t>(kind)].visible = on;
}

bool Minimap::isDotVisible(std::int32_t kind) const {
    return ValidKind(kind) && m_dotStyles[static_cast<std::size_t>(kind)].visible;
}

void Minimap::setDotOption(std::int32_t kind, bool on) {
    if (ValidKind(kind)) m_dotStyles[static_cast<std::size_t>(kind)].label = on;
}

bool Minimap::getDotOption(std::int32_t kind) const {
    return ValidKind(kind) && m_dotStyles[static_cast<std::size_t>(kind)].label;
}

// The result can be null for a valid kind too, when no base sprite was available, so callers have
// to test it.
const std::shared_ptr<Sprite>& Minimap::dotSprite(std::int32_t kind) const {
    static const std::shared_ptr<Sprite> none;
    return ValidKind(kind) ? m_dotSprites[static_cast<std::size_t>(kind)] : none;
}

void Minimap::setZoom(const Scene* scene, std::int32_t scale, std::int32_t level) {
    const std::int32_t clamped = std::clamp(scale, MinScale, MaxScale);
    // Compares the clamped value, so asking for more than MaxScale while already there does
    // nothing. The size test lets the first call through when the scale already matches but no
    // image exists yet.
    if (clamped == m_scale && m_image.size() != 0) return;
    setScale(clamped);
    m_highlightSprites.clear();
    // setScale has just left the image black, so the map has to be drawn again at once.
    render(level, scene);
}

// --- Icons ---

void Minimap::addMapFunctionIcon(std::int32_t level, std::int32_t x, std::int32_t y,
                                 std::int32_t elementId) {
    if (elementId < 0) return;
    // The host picks the table, which need not be the level passed in. removeMapFunctionIcon asks
    // the same question, so it finds an icon only if the host's answer for that tile is unchanged.
    const std::int32_t table = m_host.visibleLevel(level, x, y);
    if (!validLevel(table)) return;
    std::int32_t& count = m_iconCounts[static_cast<std::size_t>(table)];
    // A full table drops further icons silently.
    if (count >= MaxIconsPerLevel) return;
    const MapElementType* const element = getMapElementType(elementId);
    if (element == nullptr || !element->m_opcode7Bit1) return;
    MinimapIcon& icon = m_icons[static_cast<std::size_t>(table)][static_cast<std::size_t>(count)];
    icon.x = x;
    icon.y = y;
    icon.elementId = elementId;
    // The sprite is fetched once, when the icon is added. Duplicates are not looked for: adding
    // the same element twice on a tile makes two entries, and one removal takes away one of them.
    icon.sprite = element->getSprite();
    ++count;
}

void Minimap::removeMapFunctionIcon(std::int32_t elementId, std::int32_t level, std::int32_t x,
                                    std::int32_t y) {
    if (elementId < 0) return;
    const std::int32_t table = m_host.visibleLevel(level, x, y);
    if (!validLevel(table)) return;
    std::int32_t& count = m_iconCounts[static_cast<std::size_t>(table)];
    if (count == 0) return;
    const MapElementType* const element = getMapElementType(elementId);
    if (element == nullptr || !element->m_opcode7Bit1) return;
    auto& icons = m_icons[static_cast<std::size_t>(table)];
    // Only the first match is removed, and the table's order is not kept: with five icons and a
    // match at index 1, entry 4 moves to index 1 and the count becomes 4.
    for (std::int32_t i = 0; i < count; ++i) {
        MinimapIcon& icon = icons[static_cast<std::size_t>(i)];
        if (icon.x != x || icon.y != y || icon.elementId != elementId) continue;
        // The last entry takes the freed place.
        MinimapIcon& last = icons[static_cast<std::size_t>(count - 1)];
        // When the match is itself the last entry, it must not be moved onto itself.
        if (&icon != &last) icon = std::move(last);
        // Clearing the unused slot drops its hold on the sprite.
        last = MinimapIcon{};
        --count;
        return;
    }
}

// No level counts as rendered afterwards. Only the counts are zeroed: old entries stay in their
// slots, out of reach of icon(), until later additions overwrite them.
void Minimap::onRegionChange() {
    m_renderedLevel = -1;
    m_iconCounts.fill(0);
}

// The image, zoom, dot styles and loaded sprites carry over to the next login.
void Minimap::resetForLogin() {
    onRegionChange();
    m_state = 0;
}

std::int32_t Minimap::iconCount(std::int32_t level) const {
    return validLevel(level) ? m_iconCounts[static_cast<std::size_t>(level)] : 0;
}

const MinimapIcon& Minimap::icon(std::int32_t level, std::int32_t index) const {
    // The index is checked against the live count, not the table's capacity, so leftover entries
    // are never returned. The reference names a slot, whose contents can change with the next
    // addition or removal.
    if (!validLevel(level) || index < 0 || index >= iconCount(level)) return EmptyIcon();
    return m_icons[static_cast<std::size_t>(level)][static_cast<std::size_t>(index)];
}

}  // namespace mrth::tarnwick
