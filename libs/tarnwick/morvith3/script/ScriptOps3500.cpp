/*
 * Answers whether a key is set in one of three key tables, chosen by the opcode's distance from
 * 3500. The code is range-checked before the lookup, so ScriptKeyTable's values must follow the
 * opcode order.
 */
#include "tarnwick/morvith3/script/ScriptOps3500.h"

#include "tarnwick/morvith3/script/ScriptGameServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

ScriptOpResult ScriptOps3500::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    if (opcode < 3500 || opcode > 3502) return ScriptOpResult::UnknownOp;
    const std::int32_t code = vm.popInt();
    const bool inTable = code >= 0 && code < ScriptGameServices::KeyCodeCount;
    const auto table = static_cast<ScriptKeyTable>(opcode - 3500);
    vm.pushInt(inTable && vm.host().gameServices().keyState(table, code) ? 1 : 0);
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
