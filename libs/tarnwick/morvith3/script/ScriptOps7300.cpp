/*
 * Gives scripts the string lists kept in the host's persistent client variables, to append,
 * insert, replace, remove, search and count texts, and forwards the menu entry opcodes to
 * ScriptOps7100. An op pops its operands, looks the list up by id and changes or reads it directly
 * in the store. A list that cannot be found goes through missingList, which keeps a stack fault
 * apart from a bad id.
 */
#include "tarnwick/morvith3/script/ScriptOps7300.h"

#include <string>

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptOps7100.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {

namespace {

// Null covers both a host without a variable store and an id the store has no list for.
StringList* stringList(ScriptVM& vm, std::int32_t id) {
    PersistentClientVars* vars = vm.host().clientVars();
    return vars != nullptr ? vars->getList(id) : nullptr;
}

// A stack fault while popping has already stopped the run with its own code.
ScriptOpResult missingList(const ScriptVM& vm) {
    return vm.status.Code() != 0 ? ScriptOpResult::Continue : ScriptOpResult::UnknownOp;
}

// The ops whose ints are a list id and one more value, with a text.
ScriptOpResult listIntText(ScriptVM& vm, std::int32_t opcode) {
    // The text comes off the string stack, while the value and then the list id come off the int
    // stack. They are popped before the lookup, so a missing list leaves no operands behind.
    const std::string text = vm.popString();
    const std::int32_t value = vm.popInt();
    StringList* list = stringList(vm, vm.popInt());
    if (list == nullptr) return missingList(vm);
    switch (opcode) {
        case 7401:
            // For 7401 and 7404 the value is a flag: nonzero compares with case, 0 ignores it. For
            // 7402 and 7403 it is a position in the list.
            if (value != 0)
                list->appendUnique(text);
            else
                list->appendUniqueIgnoreCase(text);
            break;
        case 7402:
            list->insert(value, text);
            break;
        case 7403:
            list->set(value, text);
            break;
        default:  // 7404
            if (value != 0)
                list->removeAll(text);
            else
                list->removeAllIgnoreCase(text);
            break;
    }
    return ScriptOpResult::Continue;
}

ScriptOpResult listSize(ScriptVM& vm) {
    // This guards the direct stack access below, which would otherwise index position -1.
    if (vm.intStackSize <= 0) {
        (void)vm.popInt();  // the underflow fault
        return ScriptOpResult::Continue;
    }
    // The size overwrites the id in its own stack slot, so nothing is popped or pushed: with 3 on
    // top and five texts in list 3, the top becomes 5.
    std::int32_t& slot = vm.intStack[static_cast<std::size_t>(vm.intStackSize - 1)];
    const StringList* list = stringList(vm, slot);
    if (list == nullptr) return missingList(vm);
    slot = list->size();
    return ScriptOpResult::Continue;
}

ScriptOpResult listContains(ScriptVM& vm) {
    const std::string text = vm.popString();
    // The case flag lies on top, then the pattern flag, then the list id.
    const bool exactCase = vm.popInt() != 0;
    const bool pattern = vm.popInt() != 0;
    const StringList* list = stringList(vm, vm.popInt());
    if (list == nullptr) return missingList(vm);
    const bool found =
        exactCase ? list->contains(text, pattern) : list->containsIgnoreCase(text, pattern);
    vm.pushInt(found ? 1 : 0);
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps7300::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    switch (opcode) {
        case 7400: {
            const std::string text = vm.popString();
            StringList* list = stringList(vm, vm.popInt());
            if (list == nullptr) return missingList(vm);
            list->append(text);
            return ScriptOpResult::Continue;
        }
        case 7401:
        case 7402:
        case 7403:
        case 7404:
            return listIntText(vm, opcode);
        case 7405: {
            const std::int32_t index = vm.popInt();
            StringList* list = stringList(vm, vm.popInt());
            if (list == nullptr) return missingList(vm);
            list->removeAt(index);
            return ScriptOpResult::Continue;
        }
        case 7406: {
            const std::int32_t index = vm.popInt();
            // The list id lies below the index, so the index has to be popped first.
            const StringList* list = stringList(vm, vm.popInt());
            if (list == nullptr) return missingList(vm);
            vm.pushString(list->get(index));
            return ScriptOpResult::Continue;
        }
        case 7407:
            return listSize(vm);
        case 7408:
            return listContains(vm);
        case 7409: {
            StringList* list = stringList(vm, vm.popInt());
            if (list == nullptr) return missingList(vm);
            list->clear();
            return ScriptOpResult::Continue;
        }
        default:
            return opcode >= 7450 && opcode <= 7464 ? ScriptOps7100::executeIndexed(vm, opcode)
                                                    : ScriptOpResult::UnknownOp;
    }
}

}  // namespace mrth::tarnwick
