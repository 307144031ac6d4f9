/*
 * Lets scripts inspect menu entries, make an entry's target the active one, and read the ground
 * items on a tile. The same entry operations serve two opcode ranges: one works on the selected
 * entry, the other on an index popped from the stack, and both meet in RunEntryOp, which checks
 * the index before it touches the entry. A pick stores its target in the VM's active npc,
 * location, player, ground item or component and pushes 1 or 0, so that later opcodes can use it.
 * The remaining opcodes report on the menu or change its settings.
 */
#include "tarnwick/morvith3/script/ScriptOps7100.h"

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/config/LocRef.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/script/ScriptWorldOps.h"

namespace mrth::tarnwick {

namespace menu_entry_ops {
namespace {

// The entry operations, in the order of 7100-7107 and of 7451-7458; the
// component pick is 7109 and 7459.
enum class EntryOp {
    // The values must stay in this order from 0, because an opcode minus 7100 or minus 7451 is
    // cast straight to this type: 7104 and 7455 both give 4, PickGroundItem.
    Kind,
    Texts,
    PickNpc,
    PickLocation,
    PickGroundItem,
    PickPlayer,
    Coordinate,
    ItemId,
    PickComponent
};

// The tile, plane and id unpacked from an entry's packed scene tag.
struct EntryTag {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t plane = 0;
    std::int32_t id = 0;
};

EntryTag ReadTag(const MiniMenuTarget& target) {
    const auto tag = static_cast<SceneTagValue>(target.tag);
    // Only the low 32 bits of the id are kept, so an id of 0xFFFFFFFF reads as -1.
    return {SceneObjectTag::getX(tag), SceneObjectTag::getY(tag), SceneObjectTag::getPlane(tag),
            static_cast<std::int32_t>(SceneObjectTag::getId(tag) & 0xFFFFFFFFu)};
}

// The fixed answer of an operation on a bad index.
void PushBadIndex(ScriptVM& vm, EntryOp op) {
    // Texts answers with two strings on success too, so a script finds the same stack shape
    // whether or not the index was good.
    if (op == EntryOp::Texts) {
        vm.pushString({});
        vm.pushString({});
    } else {
        vm.pushInt(0);
    }
}

// Makes the entry's component the first active one. The slot is cleared before the kind is tested,
// so a failed pick cannot leave an older component active.
std::int32_t PickComponent(ScriptVM& vm, const MiniMenuEntry& entry) {
    ComponentHandle& slot = vm.activeComponents[0];
    slot.reset();
    if (entry.target.kind != MiniMenuTarget::ComponentKind) return 0;
    slot = entry.target.component.lock();
    // The entry holds its component weakly, and it may have gone by now. In state 2 the host is
    // asked for it again through the ids kept in the entry's parameters.
    if (!slot && entry.target.componentState == 2)
        slot = vm.host().getComponentChild(entry.param2, entry.param1);
    return slot ? 1 : 0;
}

// Looks for an item of the same id and quantity on the entry's tile. The level is the world's
// current one, not the plane in the tag. An entry of another kind leaves the active ground item
// untouched.
std::int32_t PickGroundItem(ScriptVM& vm, const MiniMenuEntry& entry) {
    if (entry.target.kind != MiniMenuTarget::GroundItem) return 0;
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    const EntryTag tag = ReadTag(entry.target);
    const std::int32_t level = world.currentLevel();
    GroundItemRef item =
        world.findGroundItem(level, tag.x, tag.y, entry.target.itemId, entry.target.itemQuantity);
    // The entry's tile becomes the active one even when its item has gone.
    vm.setActiveGroundItem(ScriptWorldOps::packLocal(world, level, tag.x, tag.y), std::move(item));
    // The VM's own reference is tested, since the local one has been moved from.
    return vm.activeGroundItem.expired() ? 0 : 1;
}

// Entries for an npc, location, ground item or player answer with the tile in their tag. Other
// kinds use the hovered tile, or -1, -1 when there is none, and packLocal turns the result into a
// coordinate.
std::int32_t EntryCoordinate(ScriptVM& vm, const MiniMenuEntry& entry) {
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    std::int32_t x = 0;
    std::int32_t y = 0;
    switch (entry.target.kind) {
        case MiniMenuTarget::Npc:
        case MiniMenuTarget::Location:
        case MiniMenuTarget::GroundItem:
        case MiniMenuTarget::Player: {
            const EntryTag tag = ReadTag(entry.target);
            x = tag.x;
            y = tag.y;
            break;
        }
        default:
            if (!world.hoveredTile(x, y)) {
                x = -1;
                y = -1;
            }
            break;
    }
    return ScriptWorldOps::packLocal(world, world.currentLevel(), x, y);
}

// Returns 1 when the target became active and 0 otherwise; the caller pushes it. A tag of -1 means
// the entry has no scene object. A failed npc, location or player pick keeps the earlier active
// value.
std::int32_t PickEntryTarget(ScriptVM& vm, EntryOp op, const MiniMenuEntry& entry) {
    const std::int32_t kind = entry.target.kind;
    const bool tagged = entry.target.tag != -1;
    switch (op) {
        case EntryOp::PickNpc: {
            if (kind != MiniMenuTarget::Npc || !tagged) return 0;
            const std::int32_t slot = ReadTag(entry.target).id;
            if (!ScriptWorldOps::world(vm).hasActor(ScriptWorldServices::ActorKind::Npc, slot))
                return 0;
            vm.activeNpc = slot;
            return 1;
        }
        case EntryOp::PickLocation: {
            if (kind != MiniMenuTarget::Location || !tagged) return 0;
            vm.activeLoc = LocRef::fromTag(static_cast<SceneTagValue>(entry.target.tag));
            return 1;
        }
        case EntryOp::PickPlayer:
            if (kind != MiniMenuTarget::Player || !tagged) return 0;
            // The slot is stored without a hasActor test, unlike the npc one above.
            vm.activePlayer = ReadTag(entry.target).id;
            return 1;
        case EntryOp::PickGroundItem:
            return tagged ? PickGroundItem(vm, entry) : 0;
        default:  // PickComponent
            return PickComponent(vm, entry);
    }
}

ScriptOpResult RunEntryOp(ScriptVM& vm, EntryOp op, std::int32_t n) {
    // For the indexed ops n was popped just before. After a failed pop the status is nonzero, so
    // nothing is run or pushed.
    if (vm.status.Code() != 0) return ScriptOpResult::Continue;
    const MiniMenu* menu = ScriptWorldOps::world(vm).miniMenu();
    // This runs before the index test, so even a bad index clears the active component.
    if (op == EntryOp::PickComponent) vm.activeComponents[0].reset();
    if (menu == nullptr || n < 0 || n >= menu->entryCount()) {
        PushBadIndex(vm, op);
        return ScriptOpResult::Continue;
    }
    const MiniMenuEntry& entry = menu->entry(n);
    switch (op) {
        case EntryOp::Kind:
            vm.pushInt(entry.target.kind);
            break;
        case EntryOp::Texts:
            vm.pushString(entry.option);
            vm.pushString(entry.target.text);
            break;
        case EntryOp::Coordinate:
            vm.pushInt(EntryCoordinate(vm, entry));
            break;
        case EntryOp::ItemId:
            vm.pushInt(entry.target.kind == MiniMenuTarget::GroundItem ? entry.target.itemId : 0);
            break;
        default:
            vm.pushInt(PickEntryTarget(vm, op, entry));
            break;
    }
    return ScriptOpResult::Continue;
}

// With no menu this gives -1, which RunEntryOp refuses like any other bad index.
std::int32_t SelectedIndex(const MiniMenu* menu) {
    return menu != nullptr ? menu->selectedIndex() : -1;
}

// Ops 7120-7122: the ground items of a tile.
ScriptOpResult TileItemOp(ScriptVM& vm, std::int32_t opcode) {
    // 7121 and 7122 take a position on top of the coordinate; 7120 takes the coordinate alone.
    const std::int32_t position = opcode == 7120 ? 0 : vm.popInt();
    const std::int32_t coord = vm.popInt();
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    std::int32_t level = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    const bool inside = ScriptWorldOps::toLocal(world, coord, level, x, y);
    if (opcode == 7120) {
        vm.pushInt(inside ? world.groundItemCount(level, x, y) : 0);
        return ScriptOpResult::Continue;
    }
    ScriptGroundItem item;
    // A coordinate outside the local area or an unreadable item gives id -1 or quantity 0, so each
    // op still pushes one int.
    const bool found =
        inside && world.readGroundItem(world.groundItemAt(level, x, y, position), item);
    if (opcode == 7121)
        vm.pushInt(found ? item.id : -1);
    else
        vm.pushInt(found ? item.quantity : 0);
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult Execute(ScriptVM& vm, std::int32_t opcode) {
    MiniMenu* menu = ScriptWorldOps::world(vm).miniMenu();
    if (opcode >= 7100 && opcode <= 7107)
        return RunEntryOp(vm, static_cast<EntryOp>(opcode - 7100), SelectedIndex(menu));
    switch (opcode) {
        case 7108:
            vm.pushInt(menu != nullptr && menu->isOpen() ? 1 : 0);
            return ScriptOpResult::Continue;
        case 7109:
            return RunEntryOp(vm, EntryOp::PickComponent, SelectedIndex(menu));
        case 7110:
            vm.pushInt(menu != nullptr ? menu->lastIndex() : 0);
            return ScriptOpResult::Continue;
        case 7120:
        case 7121:
        case 7122:
            return TileItemOp(vm, opcode);
        default:
            return ScriptOpResult::UnknownOp;
    }
}

ScriptOpResult ExecuteIndexed(ScriptVM& vm, std::int32_t opcode) {
    ScriptWorldServices& world = ScriptWorldOps::world(vm);
    MiniMenu* menu = world.miniMenu();
    // 7459 minus 7451 is 8, PickComponent, so the component pick needs no case of its own here,
    // unlike 7109.
    if (opcode >= 7451 && opcode <= 7459) {
        const std::int32_t n = vm.popInt();
        return RunEntryOp(vm, static_cast<EntryOp>(opcode - 7451), n);
    }
    switch (opcode) {
        case 7450:
            vm.pushInt(menu != nullptr ? menu->entryCount() : 0);
            return ScriptOpResult::Continue;
        case 7460:
            vm.pushInt(SelectedIndex(menu));
            return ScriptOpResult::Continue;
        case 7461:
        case 7462:
        case 7464: {
            const std::int32_t mode = vm.popInt();
            const std::int32_t category = vm.popInt();
            // Both operands are popped before this test, so the stack is the same with or without
            // a menu.
            if (menu == nullptr || vm.status.Code() != 0) return ScriptOpResult::Continue;
            if (opcode == 7461)
                menu->setShowMode(category, mode);
            else if (opcode == 7462)
                menu->setHideMode(category, mode);
            else
                menu->setLowerMode(category, mode);
            return ScriptOpResult::Continue;
        }
        case 7463: {
            const std::int32_t value = vm.popInt();
            // Only 1 turns the setting on; 2 or -1 turns it off just as 0 does.
            if (vm.status.Code() == 0) world.setOpenMenuOnClick(value == 1);
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace menu_entry_ops

ScriptOpResult ScriptOps7100::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    return menu_entry_ops::Execute(vm, opcode);
}

// ScriptOps7300::execute forwards 7450 to 7464 here, as those numbers lie in its range.
ScriptOpResult ScriptOps7100::executeIndexed(ScriptVM& vm, std::int32_t opcode) {
    return menu_entry_ops::ExecuteIndexed(vm, opcode);
}

}  // namespace mrth::tarnwick
