#include "tarnwick/morvith3/world/GroundItem.h"

#include "tarnwick/morvith3/config/ObjType.h"

namespace mrth::tarnwick {

std::int64_t GroundItem::value(const GroundItem& item) {
    return static_cast<std::int64_t>(getObjType(item.id)->m_cost) * item.quantity;
}

bool GroundItem::compareValue(const GroundItem& a, const GroundItem& b) {
    return value(a) < value(b);
}

}  // namespace mrth::tarnwick
