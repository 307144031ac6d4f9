// Ops 1400-1499 (2400-2499 by id): a component's listener lists from a
// signature text; ops 1500-1599 and 2500-2599: its geometry.
#include <array>
#include <string>

#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/script/ScriptComponentOps.h"

namespace mrth::tarnwick {

namespace {

using componentops::fail;

// Fills the 1413 slot of the table below so that the ops after it keep their index. It is no
// Listener value, which is why listeners() turns 1413 away before it reads the table.
constexpr std::int32_t NoList = -1;

// Listener of ops 1400-1435 (NoList for 1413).
constexpr std::array<std::int32_t, 36> ListenerOfOp = {
    static_cast<std::int32_t>(Listener::OnClick),
    static_cast<std::int32_t>(Listener::OnHold),
    static_cast<std::int32_t>(Listener::OnRelease),
    static_cast<std::int32_t>(Listener::OnMouseOver),
    static_cast<std::int32_t>(Listener::OnMouseLeave),
    static_cast<std::int32_t>(Listener::OnDrag),
    static_cast<std::int32_t>(Listener::OnTargetLeave),
    static_cast<std::int32_t>(Listener::OnVarTransmit),
    static_cast<std::int32_t>(Listener::OnTimer),
    static_cast<std::int32_t>(Listener::OnOp),
    static_cast<std::int32_t>(Listener::OnDragComplete),
    static_cast<std::int32_t>(Listener::OnClickRepeat),
    static_cast<std::int32_t>(Listener::OnMouseRepeat),
    NoList,
    static_cast<std::int32_t>(Listener::OnInvTransmit),
    static_cast<std::int32_t>(Listener::OnStatTransmit),
    static_cast<std::int32_t>(Listener::OnTargetEnter),
    static_cast<std::int32_t>(Listener::OnScroll),
    static_cast<std::int32_t>(Listener::OnChatTransmit),
    static_cast<std::int32_t>(Listener::OnKey),
    static_cast<std::int32_t>(Listener::Listener1420),
    static_cast<std::int32_t>(Listener::OnFriendTransmit),
    static_cast<std::int32_t>(Listener::OnMiscTransmit),
    static_cast<std::int32_t>(Listener::Listener1423),
    static_cast<std::int32_t>(Listener::OnSubChange),
    static_cast<std::int32_t>(Listener::Listener1425),
    static_cast<std::int32_t>(Listener::Listener1426),
    static_cast<std::int32_t>(Listener::OnResize),
    static_cast<std::int32_t>(Listener::Listener1428),
    static_cast<std::int32_t>(Listener::Listener1429),
    static_cast<std::int32_t>(Listener::Listener1430),
    static_cast<std::int32_t>(Listener::Listener1431),
    static_cast<std::int32_t>(Listener::Listener1432),
    static_cast<std::int32_t>(Listener::Listener1433),
    static_cast<std::int32_t>(Listener::Listener1434),
    static_cast<std::int32_t>(Listener::OnTargetUse),
};

// The trigger list that goes with an op's listener, or null.
TriggerList* triggersOf(Component& c, std::int32_t opcode) {
    // The three cases match the table above: 1407 is OnVarTransmit, 1414 OnInvTransmit and 1415
    // OnStatTransmit. The pointer goes into the component itself, so setListener() changes the
    // stored triggers in place. A null tells it that the op has no trigger list to fill or clear.
    switch (opcode) {
        case 1407:
            return &c.triggers(Trigger::VarTransmit);
        case 1414:
            return &c.triggers(Trigger::InvTransmit);
        case 1415:
            return &c.triggers(Trigger::StatTransmit);
        default:
            return nullptr;
    }
}

// Reached only for 1436-1439, the range listeners() lets through, so the default stands for 1439.
// The result points into the field.
ListenerList* textFieldList(TextField& field, std::int32_t opcode) {
    switch (opcode) {
        case 1436:
            return &field.onFocusChange;
        case 1437:
            return &field.onSelectionChange;
        case 1438:
            return &field.onSubmit;
        default:
            return &field.onTextChange;
    }
}

// Counts against what the stacks hold, so that nothing is sized from a
// signature the stacks cannot fill.
bool stacksHold(const ScriptVM& vm, const std::string& signature) {
    // An 's' stands for a string and any other character for an int, the same split setListener()
    // uses when it pops. "isi" needs one string and two ints.
    std::int32_t strings = 0;
    for (const char kind : signature) strings += kind == 's' ? 1 : 0;
    const auto ints = static_cast<std::int32_t>(signature.size()) - strings;
    return strings <= vm.stringStackSize && ints <= vm.intStackSize;
}

// Takes everything off the stacks from the top down: the signature, then the optional trigger
// count and trigger ids, then the arguments from last to first, and the script id at the end.
// Changing this order would read every later value from the wrong slot.
ScriptOpResult setListener(ScriptVM& vm, ListenerList& list, TriggerList* triggers, Component& c) {
    std::string signature = vm.popString();
    // A trailing 'Y' is a marker for triggers and not an argument, so it is cut off before the
    // signature is measured. "isY" leaves "is", two arguments.
    if (!signature.empty() && signature.back() == 'Y') {
        signature.pop_back();
        const std::int32_t count = vm.popInt();
        // A count of zero or less keeps the triggers set earlier, whereas a signature without the
        // 'Y' clears them.
        if (count > 0 && triggers != nullptr) {
            // Tested before the resize, so a huge count from a script ends in an abort and not in
            // a huge allocation.
            if (count > vm.intStackSize) {
                vm.status.SetFormatted(1, "Stack underflow");
                return ScriptOpResult::Abort;
            }
            triggers->resize(static_cast<std::size_t>(count));
            // The last id pushed is on top, so filling from the back restores the order in which
            // the script pushed them.
            for (std::int32_t i = count - 1; i >= 0; --i)
                (*triggers)[static_cast<std::size_t>(i)] = vm.popInt();
        }
    } else if (triggers != nullptr) {
        triggers->clear();
    }
    // Comes after the trigger ids are popped, so that they are not counted as arguments.
    if (!stacksHold(vm, signature)) {
        vm.status.SetFormatted(1, "Stack underflow");
        return ScriptOpResult::Abort;
    }
    // Slot 0 is kept for the script id and the arguments start at 1. For "is" the list has three
    // slots: the string goes to list[2] first, then the int to list[1].
    list.resize(signature.size() + 1);
    for (std::size_t k = signature.size(); k >= 1; --k) {
        list[k] = signature[k - 1] == 's' ? ScriptValue(vm.popString()) : ScriptValue(vm.popInt());
    }
    const std::int32_t script = vm.popInt();
    // A script id of -1 removes the listener. The arguments have been popped by then, so the
    // stacks end up the same as when a listener is set.
    if (script == -1)
        list.clear();
    else
        list[0] = ScriptValue(script);
    // Set after a removal too; nothing here turns it back off.
    c.hasListeners = true;
    return ScriptOpResult::Continue;
}

ScriptOpResult listeners(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    // Must come before the component is popped and the table is read, since 1413 holds NoList,
    // which may not be cast to a Listener.
    if (opcode == 1413 || opcode > 1439) return ScriptOpResult::UnknownOp;
    const ComponentHandle component = vm.popComponent(secondary);
    if (!component) return ScriptOpResult::Abort;
    Component& c = *component;
    // These four lists belong to the text field and not to the component, so a component without
    // one aborts the op. They take no triggers.
    if (opcode >= 1436) {
        if (!c.textField) return ScriptOpResult::Abort;
        return setListener(vm, *textFieldList(*c.textField, opcode), nullptr, c);
    }
    // Ops from 1436 up have returned above, so the index stays within 0-35. 1407 gives index 7,
    // OnVarTransmit.
    const auto which = static_cast<Listener>(ListenerOfOp[static_cast<std::size_t>(opcode - 1400)]);
    return setListener(vm, c.listener(which), triggersOf(c, opcode), c);
}

// Pushes one int and returns true, or pushes nothing and returns false. execute() can ignore the
// result because it has already limited the query to 0-5.
bool pushGeometry(ScriptVM& vm, std::int32_t query, const Component& c) {
    switch (query) {
        case 0:
            vm.pushInt(c.x);
            return true;
        case 1:
            vm.pushInt(c.y);
            return true;
        case 2:
            vm.pushInt(c.width);
            return true;
        case 3:
            vm.pushInt(c.height);
            return true;
        case 4:
            vm.pushInt(c.hidden ? 1 : 0);
            return true;
        case 5:
            vm.pushInt(c.parentId);
            return true;
        default:
            return false;
    }
}

}  // namespace

ScriptOpResult ScriptOps1400::execute(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    if (opcode < 1500) return listeners(vm, opcode, secondary);
    // Drops the part that tells the two forms apart: 1503 and 2503 both give 3, the height.
    const std::int32_t query = opcode % 100;
    // Checked before a component id is popped, so an unknown op leaves the stack as it was.
    if (query > 5) return ScriptOpResult::UnknownOp;
    // 1500-1505 on the active slot, 2500-2505 on the component of a popped id.
    const ComponentHandle& component = opcode < 2000
                                           ? vm.activeComponents[secondary ? 1 : 0]
                                           : vm.resolveComponent(vm.popInt(), true, secondary);
    if (!component) return fail(vm);
    pushGeometry(vm, query, *component);
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
