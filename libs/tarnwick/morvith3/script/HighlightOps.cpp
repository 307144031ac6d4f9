/*
 * Runs the script ops that style, add, remove, test and clear highlights in the HighlightStore.
 * execute splits the opcode into a kind and an action, treats style and clear the same way for
 * every kind, and sends the other three actions to the helper that knows which arguments the kind
 * takes. Each helper pops all its arguments first, last pushed first, then checks the VM status
 * once, and only then touches the store. Test is the one action that pushes a result.
 */
#include "tarnwick/morvith3/script/HighlightOps.h"

#include <algorithm>
#include <string>

#include "core/HslColour.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/HighlightStore.h"

namespace mrth::tarnwick {
namespace {

// The values are the offsets of the ops within a kind's group of five, since execute casts the
// remainder to this type; renumbering them would change what each op does.
enum Action { Style = 0, Add = 1, Remove = 2, Test = 3, Clear = 4 };

// Arguments a failed pop gave are not acted on.
bool popped(const ScriptVM& vm) {
    return vm.status.Code() == 0;
}

// Slot, colour (24-bit RGB), width, alpha and flags in push order.
void setStyle(ScriptVM& vm, HighlightStore& store, HighlightKind kind) {
    const std::int32_t flags = vm.popInt();
    const std::int32_t alpha = vm.popInt();
    const std::int32_t width = vm.popInt();
    const std::int32_t colour = vm.popInt();
    const std::int32_t slot = vm.popInt();
    // Values out of range are adjusted, not refused: alpha is clamped, so 300 becomes 255 and -5
    // becomes 0, while width and flags keep their low 16 bits, so 65537 becomes 1.
    if (!popped(vm)) return;
    (void)store.setSlotStyle(
        kind, slot, RgbToHsl(static_cast<std::uint32_t>(colour)), static_cast<std::uint16_t>(width),
        static_cast<std::uint8_t>(std::clamp(alpha, 0, 255)), static_cast<std::uint16_t>(flags));
}

void pushTest(ScriptVM& vm, bool holds) {
    vm.pushInt(holds ? 1 : 0);
}

// Kind 0: key low, key high, slot.
void npcInstance(ScriptVM& vm, HighlightStore& store, Action action) {
    const std::int32_t slot = vm.popInt();
    // The key arrives as two signed script integers. The casts keep their bits, so -1 becomes
    // 0xFFFFFFFF as one half of the key.
    const auto high = static_cast<std::uint32_t>(vm.popInt());
    const auto low = static_cast<std::uint32_t>(vm.popInt());
    if (!popped(vm)) return;
    if (action == Add) store.addNpcInstanceHighlight(low, high, slot);
    if (action == Remove) store.removeNpcInstanceHighlight(low, high, slot);
    if (action == Test) pushTest(vm, store.hasNpcInstanceHighlight(low, high, slot));
}

// Kinds 1, 3 and 5: id, slot.
void byId(ScriptVM& vm, HighlightStore& store, HighlightKind kind, Action action) {
    const std::int32_t slot = vm.popInt();
    const std::int32_t id = vm.popInt();
    if (!popped(vm)) return;
    switch (kind) {
        case HighlightKind::Npc:
            if (action == Add) store.setNpcHighlight(id, slot);
            if (action == Remove) store.removeNpcHighlight(id, slot);
            if (action == Test) pushTest(vm, store.hasNpcHighlight(id, slot));
            return;
        case HighlightKind::Loc:
            if (action == Add) store.setLocHighlight(id, slot);
            if (action == Remove) store.removeLocHighlight(id, slot);
            if (action == Test) pushTest(vm, store.hasLocHighlight(id, slot));
            return;
        // Only Obj is left, as execute sends no other kind here. A new kind routed to this helper
        // without its own case would be handled as Obj.
        default:
            if (action == Add) store.setObjHighlight(id, slot);
            if (action == Remove) store.removeObjHighlight(id, slot);
            if (action == Test) pushTest(vm, store.hasObjHighlight(id, slot));
            return;
    }
}

// Kinds 2 and 4: id, coordinate, slot, template; kind 7 without the id.
void byCoord(ScriptVM& vm, HighlightStore& store, HighlightKind kind, Action action) {
    const bool templateCoord = vm.popInt() != 0;
    const std::int32_t slot = vm.popInt();
    const std::int32_t coord = vm.popInt();
    // A tile op has no id among its arguments. Popping one anyway would take a value that an
    // earlier push left for something else, so id is set to 0 and the tile branch does not use it.
    const std::int32_t id = kind == HighlightKind::Tile ? 0 : vm.popInt();
    if (!popped(vm)) return;
    switch (kind) {
        case HighlightKind::LocAt:
            if (action == Add) store.addLocAtHighlight(id, coord, slot, templateCoord);
            if (action == Remove) store.removeLocAtHighlight(id, coord, slot, templateCoord);
            if (action == Test)
                pushTest(vm, store.hasLocAtHighlight(id, coord, slot, templateCoord));
            return;
        case HighlightKind::ObjAt:
            if (action == Add) store.addObjAtHighlight(id, coord, slot, templateCoord);
            if (action == Remove) store.removeObjAtHighlight(id, coord, slot, templateCoord);
            if (action == Test)
                pushTest(vm, store.hasObjAtHighlight(id, coord, slot, templateCoord));
            return;
        default:
            if (action == Add) store.addTileHighlight(coord, slot, templateCoord);
            if (action == Remove) store.removeTileHighlight(coord, slot, templateCoord);
            if (action == Test) pushTest(vm, store.hasTileHighlight(coord, slot, templateCoord));
            return;
    }
}

// Kinds 6 and 8: a string (the name, the group text) and the slot.
void byText(ScriptVM& vm, HighlightStore& store, HighlightKind kind, Action action) {
    const std::string text = vm.popString();
    const std::int32_t slot = vm.popInt();
    if (!popped(vm)) return;
    if (kind == HighlightKind::Player) {
        if (action == Add) store.setPlayerHighlight(text, slot);
        if (action == Remove) store.removePlayerHighlight(text, slot);
        if (action == Test) pushTest(vm, store.hasPlayerHighlight(text, slot));
        return;
    }
    // The group text is parsed for all three actions, so add, remove and test look for the same
    // parsed form.
    const HighlightGroup group = HighlightGroup::parse(text);
    if (action == Add) store.setGroupHighlight(group, slot);
    if (action == Remove) store.removeGroupHighlight(group, slot);
    if (action == Test) pushTest(vm, store.hasGroupHighlight(group, slot));
}

}  // namespace

ScriptOpResult HighlightOps::execute(ScriptVM& vm, HighlightStore& store, std::int32_t opcode) {
    // Keeps the results below in range: offsets 0 to 44 give kinds 0 to 8 and actions 0 to 4.
    // Without it 6999 would have offset -1, hence kind 0 and action -1.
    if (opcode < FirstOp || opcode > LastOp) return ScriptOpResult::UnknownOp;
    // Five consecutive ops belong to one kind. Op 7013 has offset 13, so its kind is 13 / 5 = 2
    // and its action 13 % 5 = 3, a test; 7044 gives kind 8 and action 4, clear.
    const auto kind = static_cast<HighlightKind>((opcode - FirstOp) / 5);
    const auto action = static_cast<Action>((opcode - FirstOp) % 5);
    if (action == Style) {
        setStyle(vm, store, kind);
    } else if (action == Clear) {
        const std::int32_t slot = vm.popInt();
        // Without the check a failed pop would clear whichever slot its return value happens to
        // name.
        if (popped(vm)) store.clearSlot(kind, slot);
    } else {
        switch (kind) {
            case HighlightKind::NpcInstance:
                npcInstance(vm, store, action);
                break;
            case HighlightKind::Npc:
            case HighlightKind::Loc:
            case HighlightKind::Obj:
                byId(vm, store, kind, action);
                break;
            case HighlightKind::LocAt:
            case HighlightKind::ObjAt:
            case HighlightKind::Tile:
                byCoord(vm, store, kind, action);
                break;
            case HighlightKind::Player:
            case HighlightKind::Group:
                byText(vm, store, kind, action);
                break;
        }
    }
    // A failed pop has set the status: the loop stops there.
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
