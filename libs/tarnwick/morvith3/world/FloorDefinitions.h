#pragma once
// The floor definitions the tile builder reads, by definition id: the loaded
// config tables in the program, fakes in tests. Null means no definition.

#include <cstdint>

#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"

namespace mrth::tarnwick {

class FloorDefinitions {
public:
    virtual ~FloorDefinitions() = default;
    virtual const FloorUnderlayType* underlay(std::int32_t id) const = 0;
    virtual const FloorOverlayType* overlay(std::int32_t id) const = 0;
};

class ConfigFloorDefinitions final : public FloorDefinitions {
public:
    const FloorUnderlayType* underlay(std::int32_t id) const override {
        return getFloorUnderlayType(id);
    }
    const FloorOverlayType* overlay(std::int32_t id) const override {
        return getFloorOverlayType(id);
    }
};

}  // namespace mrth::tarnwick
