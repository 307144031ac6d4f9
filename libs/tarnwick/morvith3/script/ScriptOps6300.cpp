/*
 * Script opcodes for the world list, definition parameters, text input and some host values are
 * dispatched from one switch, with the larger families handed to helpers. Lookups that find no
 * world still push a full set of values, so a script can pop the same number either way. The world
 * list and the application context may both be absent, and each use checks for that after or apart
 * from the stack work.
 */
#include "tarnwick/morvith3/script/ScriptOps6300.h"

#include <memory>
#include <string>

#include "core/ScriptValue.h"

#include "platform/AppContext.h"
#include "platform/TextInputRequest.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/StructType.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/script/ScriptHost.h"

namespace mrth::tarnwick {
namespace {

// Text-input kinds and the input type each posts when it is marked
// inactive.
constexpr std::int32_t NumericInput = 1;
constexpr std::int32_t TextInput = 2;

// The six values of a world, or the no-world values.
void PushWorld(ScriptVM& vm, const WorldEntry* world) {
    // These must match the types and order of the real values below, because the script pops six
    // results without knowing beforehand whether a world was found. The id of -1 marks the miss.
    if (world == nullptr) {
        vm.pushInt(-1);
        vm.pushInt(0);
        vm.pushString(std::string());
        vm.pushInt(0);
        vm.pushInt(0);
        vm.pushString(std::string());
        return;
    }
    vm.pushInt(world->id);
    vm.pushInt(world->flags);
    vm.pushString(world->activity);
    vm.pushInt(world->location);
    vm.pushInt(world->playerCount);
    vm.pushString(world->address);
}

// The stored value's kind, not the opcode, decides whether a string or an int is pushed, so the
// calling script has to expect the parameter's own type.
template <typename Definition>
void PushParam(ScriptVM& vm, const Definition& definition, std::int32_t paramId) {
    const mrth::ScriptValue value = readParam(definition, paramId);
    if (value.GetKind() == mrth::ScriptValue::Kind::Text)
        vm.pushString(value.Text());
    else
        vm.pushInt(value.Integer());
}

// The four opcodes share one operand layout, definition id below parameter id, so both are popped
// before the switch. The default case is 6516, the only other opcode that execute sends here.
ScriptOpResult ParamOp(ScriptVM& vm, std::int32_t opcode) {
    const std::int32_t paramId = vm.popInt();
    const std::int32_t definitionId = vm.popInt();
    switch (opcode) {
        case 6513:
            PushParam(vm, *getNpcType(definitionId), paramId);
            break;
        case 6514:
            PushParam(vm, *getLocType(definitionId), paramId);
            break;
        case 6515:
            PushParam(vm, *getObjType(definitionId), paramId);
            break;
        default:
            PushParam(vm, *getStructType(definitionId), paramId);
            break;
    }
    return ScriptOpResult::Continue;
}

// Marking an input inactive posts its kind's input type, as a shown
// request posts its own.
void MarkInactive(TextInputRequest& input) {
    input.showTextInput(input.kind() == NumericInput ? 1 : 0);
}

// The input is opened before the text is checked, and the text is stored only once it has passed.
// The digit check runs even without an application context, so a bad string aborts the script in
// either case. An empty string passes, while "-5" and "1.5" fail on their first character that is
// not a digit.
ScriptOpResult OpenTextInput(ScriptVM& vm, std::int32_t kind) {
    AppContext* const context = vm.host().appContext();
    TextInputRequest* const input = context != nullptr ? &context->openTextInput(kind) : nullptr;
    const std::string text = vm.popString();
    if (kind == NumericInput) {
        for (const char c : text) {
            if (c < '0' || c > '9') {
                // The int stays on the stack and the input stays open.
                vm.status.SetFormatted(1, "Invalid input: %s. Only numerical input is valid",
                                       text.c_str());
                return ScriptOpResult::Abort;
            }
        }
    }
    if (input != nullptr) input->setTextInputText(text);
    (void)vm.popInt();
    if (input != nullptr) MarkInactive(*input);
    return ScriptOpResult::Continue;
}

ScriptOpResult WorldListOp(ScriptVM& vm, std::int32_t opcode) {
    WorldList* const list = vm.host().worldList();
    switch (opcode) {
        case 6500:
            vm.pushInt(vm.host().pollWorldList() ? 1 : 0);
            break;
        case 6501:
            // 6501 starts a walk and 6502 continues it. The opcodes carry no position, so the list
            // itself has to remember where the walk stands.
            PushWorld(vm, list != nullptr ? list->first() : nullptr);
            break;
        case 6502:
            PushWorld(vm, list != nullptr ? list->next() : nullptr);
            break;
        case 6506: {
            const std::int32_t id = vm.popInt();
            PushWorld(vm, list != nullptr ? list->findById(id) : nullptr);
            break;
        }
        case 6507: {
            // The operands come off in reverse, with the second key on top. Only a flag of exactly
            // 1 means descending; other values, such as 2, sort ascending.
            const std::int32_t descending2 = vm.popInt();
            const std::int32_t key2 = vm.popInt();
            const std::int32_t descending1 = vm.popInt();
            const std::int32_t key1 = vm.popInt();
            if (list != nullptr) list->sortByKeys(key1, descending1 == 1, key2, descending2 == 1);
            break;
        }
        // A default is enough for 6511 because execute passes only the six listed opcodes to this
        // function.
        default: {  // 6511
            const std::int32_t position = vm.popInt();
            PushWorld(vm, list != nullptr ? list->entry(position) : nullptr);
            break;
        }
    }
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps6300::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptHost& host = vm.host();
    switch (opcode) {
        case 6500:
        case 6501:
        case 6502:
        case 6506:
        case 6507:
        case 6511:
            return WorldListOp(vm, opcode);
        case 6512:
            // Only 1 turns the setting on; other non-zero values turn it off.
            host.setFollowerFirst(vm.popInt() == 1);
            return ScriptOpResult::Continue;
        case 6513:
        case 6514:
        case 6515:
        case 6516:
            return ParamOp(vm, opcode);
        case 6518:
            vm.pushInt(0);
            return ScriptOpResult::Continue;
        case 6519:
            vm.pushInt(4);
            return ScriptOpResult::Continue;
        case 6520:
        case 6522:
            return OpenTextInput(vm, TextInput);
        case 6521:
            // Without an application context there is no pending input, and the opcode does
            // nothing.
            if (AppContext* const context = host.appContext()) context->pendingTextInput().cancel();
            return ScriptOpResult::Continue;
        case 6523:
            return OpenTextInput(vm, NumericInput);
        case 6524:
        case 6525:
        case 6526: {
            // Fixed answers of the desktop host.
            static_cast<void>(host.appContext());
            // 6524 answers 100, 6525 answers 0 and 6526 answers 1.
            vm.pushInt(opcode == 6524 ? 100 : (opcode == 6525 ? 0 : 1));
            return ScriptOpResult::Continue;
        }
        case 6527:
            vm.pushInt(host.clientKindCode());
            return ScriptOpResult::Continue;
        case 6530:
            host.requestHaptic(vm.popInt());
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

// One handler serves all three groups. Opcodes of groups 63 and 64 match no case in execute and
// come back as UnknownOp.
void ScriptOps6300::install(ScriptVM& vm) {
    for (std::int32_t group = FirstGroup; group <= LastGroup; ++group)
        vm.setOpGroup(group, execute);
}

}  // namespace mrth::tarnwick
