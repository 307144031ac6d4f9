/*
 * Builds a component from its id and looks up its dynamic children, answering an index out of
 * range with one shared empty handle.
 */
#include "tarnwick/morvith3/interface/Component.h"

#include "tarnwick/morvith3/interface/TextField.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {

const ComponentHandle& emptyComponentHandle() {
    static const ComponentHandle empty;
    return empty;
}

Component::Component(std::int32_t packedId) : id(packedId) {}

// Defined here because the owned TextField and WebMessage must be complete types to be deleted.
Component::~Component() = default;

const ComponentHandle& Component::getChild(std::int32_t n) const {
    if (n < 0 || static_cast<std::size_t>(n) >= children.size()) return emptyComponentHandle();
    return children[static_cast<std::size_t>(n)];
}

}  // namespace mrth::tarnwick
