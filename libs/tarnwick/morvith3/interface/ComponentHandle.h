#pragma once
// A shared reference to a component. Interfaces, the slot table, script
// slots and client fields hold handles; lookups that fail answer the one
// static empty handle.

#include <memory>

namespace mrth::tarnwick {

class Component;
using ComponentHandle = std::shared_ptr<Component>;

// The empty handle failed lookups return by reference; never assigned to.
const ComponentHandle& emptyComponentHandle();

}  // namespace mrth::tarnwick
