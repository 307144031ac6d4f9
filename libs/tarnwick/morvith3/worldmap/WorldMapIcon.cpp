/*
 * Works out which map element a location's icon shows now, going from the location's current
 * variant to an element id, and from that id's definition to a label and a sprite size. The
 * constructor runs the same refresh as later callers.
 */
#include "tarnwick/morvith3/worldmap/WorldMapIcon.h"

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/worldmap/WorldMapFixedElement.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabel.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabelSource.h"

namespace mrth::tarnwick {

WorldMapIcon::WorldMapIcon(std::int32_t locationId, const Coord& displayCoord,
                           const Coord& worldCoord, const WorldMapLabelSource* labels)
    : WorldMapElement(displayCoord, worldCoord), m_locationId(locationId), m_labels(labels) {
    refresh();
}

void WorldMapIcon::refresh() {
    const std::shared_ptr<const LocType> variant = getLocType(m_locationId)->getMultiLoc();
    m_elementId = variant ? variant->m_mapElementId : -1;
    // Cleared before the lookup, so a variant without a definition leaves nothing of the previous
    // one behind.
    m_label.reset();
    m_width = 0;
    m_height = 0;
    const MapElementType* type = getMapElementType(m_elementId);
    if (type == nullptr) return;
    if (m_labels != nullptr) m_label = m_labels->makeLabel(*type);
    const auto [width, height] = mapElementSpriteSize(*type);
    m_width = width;
    m_height = height;
}

}  // namespace mrth::tarnwick
