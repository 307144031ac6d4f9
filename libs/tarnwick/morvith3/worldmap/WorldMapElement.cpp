#include "tarnwick/morvith3/worldmap/WorldMapElement.h"

#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabel.h"

namespace mrth::tarnwick {
namespace {

// Whether p lies over a sprite of size drawn by the alignment against the
// anchor; an alignment other than 0, 1 and 2 does not test the axis.
bool iconOverAligned(std::int32_t p, std::int32_t anchor, std::int32_t size,
                     std::int32_t alignment) {
    switch (alignment) {
        case 0:
            return anchor <= p && p < anchor + size;
        case 1:
            return anchor - size / 2 <= p && p <= anchor + size / 2;
        case 2:
            return anchor - size <= p && p < anchor;
        default:
            return true;
    }
}

}  // namespace

bool WorldMapElement::hitTest(std::int32_t x, std::int32_t y) const {
    return hitTestIcon(x, y) || hitTestLabel(x, y);
}

bool WorldMapElement::hitTestIcon(std::int32_t x, std::int32_t y) const {
    if (!hasElement()) return false;
    // Without a definition both alignments take their default, centred.
    std::int32_t horizontal = 1;
    std::int32_t vertical = 1;
    if (const MapElementType* type = getMapElementType(getElementId())) {
        horizontal = type->m_opcode29Value;
        vertical = type->m_opcode30Value;
    }
    return iconOverAligned(x, m_screenX, getWidth(), horizontal) &&
           iconOverAligned(y, m_screenY, getHeight(), vertical);
}

bool WorldMapElement::hitTestLabel(std::int32_t x, std::int32_t y) const {
    if (!hasLabel()) return false;
    const WorldMapLabel* label = getLabel();
    if (label == nullptr) return false;
    return m_screenX - label->width / 2 <= x && x <= m_screenX + label->width / 2 &&
           m_screenY <= y && y <= m_screenY + label->height;
}

}  // namespace mrth::tarnwick
