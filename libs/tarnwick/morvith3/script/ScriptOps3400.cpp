/*
 * Looks up entries of configured enums for scripts. Ops pop their arguments, fetch the enum by id
 * through getEnumType and push one result: a string for 3400, a string or an int for 3408, and a
 * count for 3411.
 */
#include "tarnwick/morvith3/script/ScriptOps3400.h"

#include <memory>

#include "core/ScriptValue.h"
#include "tarnwick/morvith3/config/EnumType.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

ScriptOpResult ScriptOps3400::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    switch (opcode) {
        case 3400: {
            // The key is on top and the enum id beneath it, so the key must be popped first.
            const std::int32_t key = vm.popInt();
            vm.pushString(getEnumType(vm.popInt())->lookupString(key));
            break;
        }
        case 3408: {
            const std::int32_t key = vm.popInt();
            const std::int32_t enumId = vm.popInt();
            const std::int32_t valueType = vm.popInt();
            const std::int32_t keyType = vm.popInt();
            const mrth::ScriptValue value = getEnumType(enumId)->lookup(
                static_cast<std::uint16_t>(keyType), static_cast<std::uint16_t>(valueType), key);
            // The type the script asked for decides what is pushed, not the value found; a
            // mismatch becomes "null" or 0.
            if (valueType == EnumType::StringType)
                vm.pushString(value.GetKind() == mrth::ScriptValue::Kind::Text ? value.Text()
                                                                               : "null");
            else
                vm.pushInt(value.GetKind() == mrth::ScriptValue::Kind::Text ? 0 : value.Integer());
            break;
        }
        case 3411:
            vm.pushInt(getEnumType(vm.popInt())->getCount());
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
