#pragma once
// The component op groups, 100-2999, in the handler form of the
// dispatcher. Groups 1000-1499 and 1900-1999 read ScriptVM::byId(); the
// dispatcher has lowered 2000-2499 and 2900-2999 to them.
//
// Shared by the group sources: the handlers' common steps.

#include <cstdint>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

struct ScriptOps100 {  // dynamic children and lookups (100-999)
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};
struct ScriptOps1000 {  // position, size, visibility and appearance (1000-1199)
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};
struct ScriptOps1200 {  // objects, models, options and option keys (1200-1399)
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};
struct ScriptOps1400 {  // listeners (1400-1499) and geometry (1500-1599, 2500-2599)
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};
struct ScriptOps1600 {  // queries (1600-1899, 2600-2899), resize and options (1900-1999)
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

// Registers the component groups (1-19 and 25-28) in the VM's table.
void installComponentOps(ScriptVM& vm);

namespace componentops {

// Code 1 and Abort: the handlers' answer for a missing component or a
// refused argument.
inline ScriptOpResult fail(ScriptVM& vm) {
    vm.status.Set(1);
    return ScriptOpResult::Abort;
}
inline ScriptComponentServices& services(ScriptVM& vm) {
    return vm.host().componentServices();
}
inline void redraw(ScriptVM& vm, const Component& component) {
    services(vm).invalidateComponent(component);
}
// A script flag: true only for 1.
inline bool isSet(std::int32_t value) {
    return value == 1;
}

}  // namespace componentops

}  // namespace mrth::tarnwick
