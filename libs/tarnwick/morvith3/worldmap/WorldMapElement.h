#pragma once
// One map element on a world-map area: an icon of a map element
// definition, with an optional label, at a display position (and, for
// those that have one, a world position). The square renderer places it
// each time it draws it (screenX, screenY: the anchor), and the hit tests
// follow that placement: the sprite sits left of, centred on or right of
// the anchor by the definition's horizontal alignment (0, 1, 2), above,
// centred on or below it by the vertical one, and the label hangs centred
// below the anchor. Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/world/Coord.h"

namespace mrth::tarnwick {

struct WorldMapLabel;

class WorldMapElement {
public:
    virtual ~WorldMapElement() = default;

    // Recomputes what depends on variables (a location's variant).
    virtual void refresh() = 0;
    // The map element definition id; below 0 for none.
    [[nodiscard]] virtual std::int32_t getElementId() const = 0;
    // Null without a label.
    [[nodiscard]] virtual const WorldMapLabel* getLabel() const = 0;
    [[nodiscard]] virtual bool hasLabel() const = 0;
    // The definition's sprite size in pixels.
    [[nodiscard]] virtual std::int32_t getWidth() const = 0;
    [[nodiscard]] virtual std::int32_t getHeight() const = 0;

    [[nodiscard]] bool hasElement() const { return getElementId() >= 0; }
    // The sprite or the label holds the point.
    [[nodiscard]] bool hitTest(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] bool hitTestIcon(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] bool hitTestLabel(std::int32_t x, std::int32_t y) const;

    Coord m_displayCoord;
    // No tile when the element has no place in the world.
    Coord m_worldCoord;
    std::int32_t m_screenX = 0;
    std::int32_t m_screenY = 0;

protected:
    WorldMapElement(const Coord& displayCoord, const Coord& worldCoord)
        : m_displayCoord(displayCoord), m_worldCoord(worldCoord) {}
};

}  // namespace mrth::tarnwick
