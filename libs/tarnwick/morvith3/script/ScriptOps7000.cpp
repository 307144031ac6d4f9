/*
 * Hands opcodes 7000 to 7044 to the host's highlightOp and returns the result it fills in, or
 * UnknownOp when the host declines.
 */
#include "tarnwick/morvith3/script/ScriptOps7000.h"

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

ScriptOpResult ScriptOps7000::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptOpResult result = ScriptOpResult::UnknownOp;
    if (opcode >= 7000 && opcode <= LastHighlightOp && vm.host().highlightOp(vm, opcode, result))
        return result;
    return ScriptOpResult::UnknownOp;
}

}  // namespace mrth::tarnwick
