#pragma once
// The map icon of a location whose definition has variants: which map
// element it shows follows the variables that pick the variant, so its
// element id, label and size are worked out again on each refresh (the
// square renderer refreshes its icons when it rebuilds them).

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/worldmap/WorldMapElement.h"

namespace mrth::tarnwick {

class WorldMapLabelSource;

class WorldMapIcon final : public WorldMapElement {
public:
    // labels (may be null: no label) is the square renderer that made the
    // icon and outlives it. Refreshed once here.
    WorldMapIcon(std::int32_t locationId, const Coord& displayCoord, const Coord& worldCoord,
                 const WorldMapLabelSource* labels);

    // Element id from the location's current variant (-1 when it has none
    // or the variant shows nothing), then the label and the sprite size of
    // that element's definition.
    void refresh() override;
    std::int32_t getElementId() const override { return m_elementId; }
    const WorldMapLabel* getLabel() const override { return m_label.get(); }
    bool hasLabel() const override { return m_label != nullptr; }
    std::int32_t getWidth() const override { return m_width; }
    std::int32_t getHeight() const override { return m_height; }

    std::int32_t locationId() const { return m_locationId; }

private:
    std::int32_t m_locationId;
    const WorldMapLabelSource* m_labels;
    std::int32_t m_elementId = -1;
    std::shared_ptr<const WorldMapLabel> m_label;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

}  // namespace mrth::tarnwick
