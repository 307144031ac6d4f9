#pragma once
// An item lying on a tile, as the zone updates give it.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/scene/SceneRecords.h"

namespace mrth::tarnwick {

class ObjType;

// The highlight store's style of an item: the record its pile shows and the
// style's priority (smaller wins among the items of a pile).
struct GroundItemHighlight {
    SceneHighlight record;
    std::uint8_t priority = 0;
};

struct GroundItem {
    // The definition shown for the quantity: the item's stack variant.
    std::shared_ptr<const ObjType> getDefinition() const;

    std::int32_t id = 0;
    std::int32_t quantity = 0;
    // Server ticks at which the timers end.
    std::int32_t firstTimer = 0;
    std::int32_t secondTimer = 0;
    std::int32_t kind = 0;
    bool flag = false;
    std::shared_ptr<const GroundItemHighlight> highlight;
    std::uint8_t optionMask = 0;

    // Cost times quantity, in 64 bits.
    static std::int64_t value(const GroundItem& item);
    // An item of a pile with its value taken once, so that a sort asks for
    // each item's definition once and not at every comparison.
    struct Valued {
        std::int64_t value = 0;
        std::shared_ptr<GroundItem> item;
    };
    // a's value below b's.
    static bool compareValue(const Valued& a, const Valued& b) { return a.value < b.value; }
};

}  // namespace mrth::tarnwick
