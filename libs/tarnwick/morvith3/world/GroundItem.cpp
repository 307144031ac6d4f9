/*
 * Looks up an item's definition by id to find the variant its quantity shows and what the pile is
 * worth.
 */
#include "tarnwick/morvith3/world/GroundItem.h"

#include "tarnwick/morvith3/config/ObjType.h"

namespace mrth::tarnwick {

std::shared_ptr<const ObjType> GroundItem::getDefinition() const {
    const std::shared_ptr<const ObjType> base = getObjType(id);
    return base ? base->getStackVariant(quantity) : nullptr;
}

std::int64_t GroundItem::value(const GroundItem& item) {
    // Widened before multiplying: 100000 times 50000 is 5000000000, past 32 bits.
    return static_cast<std::int64_t>(getObjType(item.id)->m_cost) * item.quantity;
}

}  // namespace mrth::tarnwick
