/*
 * Unpacks a scene object's tag into a placed location: the tile, layer and definition id are each
 * shifted down and masked, then the id is looked up through getLocType for the shared definition.
 */
#include "tarnwick/morvith3/config/LocRef.h"

#include "core/BitMath.h"
#include "tarnwick/morvith3/config/ObjectTagLayout.h"

namespace mrth::tarnwick {

LocRef LocRef::fromTag(std::uint64_t tag) {
    using namespace ObjectTagLayout;
    const auto field = [tag](int shift, std::uint64_t mask) {
        return static_cast<std::uint8_t>(ShiftRight(tag, shift) & mask);
    };
    const auto id =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(ShiftRight(tag, IdShift) & IdMask));
    return LocRef(field(PlaneShift, PlaneMask), field(XShift, XMask), field(YShift, YMask), 0,
                  field(LayerShift, LayerMask), getLocType(id));
}

}  // namespace mrth::tarnwick
