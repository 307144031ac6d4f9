// Ops 100-999: dynamic children of components and slot-table roots, and
// the look-ups that fill the active component slots.
#include <memory>
#include <utility>

#include "tarnwick/morvith3/interface/ComponentEventSink.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/script/ScriptComponentOps.h"

namespace mrth::tarnwick {

namespace {

using componentops::fail;
using componentops::redraw;
using componentops::services;

// Child indices above this are refused before anything is allocated: a
// script value must not size a list.
constexpr std::int32_t MaxChildIndex = 65535;

// Ops 100 and 103: parentKey is the parent's packed id (100) or its
// slot-table index (103); it becomes the child's parentId either way.
ScriptOpResult createChild(ScriptVM& vm, bool secondary, bool inSlotTable) {
    // The script pushes parent, type and index in that order, so they come off in reverse.
    const std::int32_t index = vm.popInt();
    const std::int32_t type = vm.popInt();
    const std::int32_t parentKey = vm.popInt();
    // One check after the three pops, before any of the values is used to find or change a
    // component.
    if (vm.status.Code() != 0) return ScriptOpResult::Abort;
    // Child index -1 asks for the component itself, not for one of its children.
    const ComponentHandle parent =
        inSlotTable ? services(vm).slotRoot(parentKey) : vm.host().getComponentChild(parentKey, -1);
    if (!parent || type == 0 || index < 0 || index > MaxChildIndex) return fail(vm);
    const auto at = static_cast<std::size_t>(index);
    // Children must be made in order without gaps: index 3 needs a child at 2, while index 0 needs
    // nothing before it.
    if (index > 0 && (parent->children.size() < at || !parent->children[at - 1])) return fail(vm);

    auto child = std::make_shared<Component>(parent->id);
    child->type = type;
    child->parentId = parentKey;
    child->childIndex = index;
    child->newFormat = true;
    child->detached = inSlotTable;
    // Only children of packed-id parents get a text field here. Without an event sink the field
    // still exists but has no callbacks.
    if (!inSlotTable && type == Component::TypeTextField) {
        createTextField(*child);
        if (ComponentEventSink* sink = services(vm).eventSink())
            installTextFieldCallbacks(child, *sink);
    }
    parent->children.resize(at + 1);
    // A child already at this index is replaced.
    parent->children[at] = child;
    // The new child becomes the active component, so the ops that follow can set it up without
    // naming it. The list holds its own reference, so the move is fine here.
    vm.activeComponents[secondary ? 1 : 0] = std::move(child);
    redraw(vm, *parent);
    return ScriptOpResult::Continue;
}

// Empties the child's place but keeps the list's length, so the siblings' childIndex values still
// match their positions. The active slot is not cleared and goes on holding the removed child.
// After child 2 is deleted, createChild refuses index 3 until 2 is filled again.
ScriptOpResult deleteActiveChild(ScriptVM& vm, bool secondary) {
    const ComponentHandle child = vm.activeComponents[secondary ? 1 : 0];
    // A negative childIndex marks a component that is not a dynamic child, so it has no place in a
    // parent's list.
    if (!child || child->childIndex < 0) return fail(vm);
    const ComponentHandle parent = services(vm).getComponentParent(child);
    if (!parent) return fail(vm);
    const auto at = static_cast<std::size_t>(child->childIndex);
    // The list can be shorter than the index, because deleteChildren may have emptied it while the
    // slot still held the child.
    if (at < parent->children.size()) parent->children[at].reset();
    redraw(vm, *parent);
    return ScriptOpResult::Continue;
}

// Unlike deleteActiveChild this drops the list to length zero, so new children must start at index
// 0 again.
ScriptOpResult deleteChildren(ScriptVM& vm, const ComponentHandle& component) {
    if (!component) return fail(vm);
    component->children.clear();
    redraw(vm, *component);
    return ScriptOpResult::Continue;
}

// Pushes 1 and fills the slot when found, else pushes 0.
ScriptOpResult select(ScriptVM& vm, bool secondary, const ComponentHandle& found) {
    // When nothing is found the slot keeps the component it had, so scripts must test the pushed
    // value before using the slot.
    if (found) vm.activeComponents[secondary ? 1 : 0] = found;
    vm.pushInt(found ? 1 : 0);
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult ScriptOps100::execute(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    switch (opcode) {
        case 100:
            return createChild(vm, secondary, false);
        case 101:
            return deleteActiveChild(vm, secondary);
        case 102: {
            const std::int32_t id = vm.popInt();
            return deleteChildren(vm, vm.host().getComponentChild(id, -1));
        }
        case 103:
            return createChild(vm, secondary, true);
        case 104: {
            const std::int32_t slot = vm.popInt();
            return deleteChildren(vm, services(vm).slotRoot(slot));
        }
        case 200: {
            const std::int32_t index = vm.popInt();
            const std::int32_t id = vm.popInt();
            // A missing parent counts as not found and pushes 0. Index -1 does too; it does not
            // select the parent itself.
            const ComponentHandle& parent = vm.host().getComponentChild(id, -1);
            return select(vm, secondary,
                          parent && index != -1 ? parent->getChild(index) : emptyComponentHandle());
        }
        case 201: {
            const std::int32_t id = vm.popInt();
            return select(vm, secondary, vm.host().getComponentChild(id, -1));
        }
        case 202: {
            const std::int32_t slot = vm.popInt();
            const ComponentHandle& root = services(vm).slotRoot(slot);
            // Unlike op 200, a missing slot root fails the script and pushes nothing.
            if (!root) return fail(vm);
            return select(vm, secondary, root);
        }
        case 203: {
            const std::int32_t index = vm.popInt();
            const std::int32_t slot = vm.popInt();
            const ComponentHandle& root = services(vm).slotRoot(slot);
            if (!root) return fail(vm);
            return select(vm, secondary,
                          index != -1 ? root->getChild(index) : emptyComponentHandle());
        }
        // Groups 1 to 9 all lead here, so an opcode without a case, such as 300, ends in this
        // branch.
        default:
            return ScriptOpResult::UnknownOp;
    }
}

// A by-id op must reach ScriptOps1000 and ScriptOps1200 with its 1000-based number, because those
// handlers accept no other numbers. They ask vm.byId() where the two forms differ.
void installComponentOps(ScriptVM& vm) {
    for (std::int32_t group = 1; group <= 9; ++group) vm.setOpGroup(group, &ScriptOps100::execute);
    vm.setOpGroup(10, &ScriptOps1000::execute);
    vm.setOpGroup(11, &ScriptOps1000::execute);
    vm.setOpGroup(12, &ScriptOps1200::execute);
    vm.setOpGroup(13, &ScriptOps1200::execute);
    vm.setOpGroup(14, &ScriptOps1400::execute);
    vm.setOpGroup(15, &ScriptOps1400::execute);
    vm.setOpGroup(25, &ScriptOps1400::execute);
    for (std::int32_t group : {16, 17, 18, 19, 26, 27, 28})
        vm.setOpGroup(group, &ScriptOps1600::execute);
}

}  // namespace mrth::tarnwick
