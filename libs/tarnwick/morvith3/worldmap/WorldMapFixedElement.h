#pragma once
// A map element whose definition never changes: one the composite map
// places itself, or the icon of a location without variants. Its refresh
// does nothing.

#include <cstdint>
#include <memory>
#include <utility>

#include "tarnwick/morvith3/worldmap/WorldMapElement.h"

namespace mrth::tarnwick {

struct MapElementType;

class WorldMapFixedElement final : public WorldMapElement {
public:
    // As the composite map lists it: no label and no size yet.
    WorldMapFixedElement(std::int32_t elementId, const Coord& displayCoord, const Coord& worldCoord)
        : WorldMapElement(displayCoord, worldCoord), m_elementId(elementId) {}
    WorldMapFixedElement(std::int32_t elementId, const Coord& displayCoord, const Coord& worldCoord,
                         std::shared_ptr<const WorldMapLabel> label, std::int32_t width,
                         std::int32_t height)
        : WorldMapElement(displayCoord, worldCoord),
          m_elementId(elementId),
          m_label(std::move(label)),
          m_width(width),
          m_height(height) {}

    void refresh() override {}
    std::int32_t getElementId() const override { return m_elementId; }
    const WorldMapLabel* getLabel() const override { return m_label.get(); }
    bool hasLabel() const override { return m_label != nullptr; }
    std::int32_t getWidth() const override { return m_width; }
    std::int32_t getHeight() const override { return m_height; }

private:
    std::int32_t m_elementId;
    std::shared_ptr<const WorldMapLabel> m_label;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

// The width and height of the definition's sprite; 0 and 0 without one
// (or while it is not loaded).
[[nodiscard]] std::pair<std::int32_t, std::int32_t> mapElementSpriteSize(
    const MapElementType& type);

}  // namespace mrth::tarnwick
