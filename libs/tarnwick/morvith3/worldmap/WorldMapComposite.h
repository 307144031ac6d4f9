#pragma once
// What loading a world-map area decodes: its metadata, then its composite
// map's square entries, zone entries and map elements, each list in file
// order. The square renderers share the entries; the elements are the
// map's own, each an element id at a display position.

#include <memory>
#include <vector>

#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"
#include "tarnwick/morvith3/worldmap/WorldMapFixedElement.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {

class WorldMapComposite final : public WorldmapAreaMetadata {
public:
    std::vector<std::shared_ptr<MapSquareData>> m_squares;
    std::vector<std::shared_ptr<MapZoneData>> m_zones;
    std::vector<std::shared_ptr<WorldMapFixedElement>> m_elements;
};

}  // namespace mrth::tarnwick
