/*
 * Opcodes for custom menu entries and NPCs run here, next to helpers that other world opcodes
 * share for options, markup and path steps. The active NPC is kept in the VM as a slot number, and
 * it is checked against the world at each use because the NPC may have gone since it was picked.
 * Queries without an active NPC mostly answer -1 or an empty string, while the name and option
 * opcodes fail the script instead. Operands are popped before such checks.
 */
#include "tarnwick/morvith3/script/ScriptOps6700.h"

#include <cstddef>
#include <memory>
#include <string>

#include "core/MarkupText.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuText.h"
#include "tarnwick/morvith3/script/ScriptOps6800.h"
#include "tarnwick/morvith3/script/ScriptOps6900.h"
#include "tarnwick/morvith3/script/ScriptOps7100.h"
#include "tarnwick/morvith3/script/ScriptWorldOps.h"

namespace mrth::tarnwick {

// A group number is the opcode divided by 100, so 6759 belongs to group 67.
void ScriptWorldOps::install(ScriptVM& vm) {
    vm.setOpGroup(67, &ScriptOps6700::execute);
    vm.setOpGroup(68, &ScriptOps6800::execute);
    vm.setOpGroup(69, &ScriptOps6900::execute);
    vm.setOpGroup(71, &ScriptOps7100::execute);
}

// The text is taken by value so that a kept string can be moved out without another copy.
std::string ScriptWorldOps::markupRule(std::string text, bool keepMarkup) {
    return keepMarkup ? std::move(text) : StripMarkup(text);
}

// Options are numbered from 1 in scripts: n = 1 reads options[0] and n = 5 reads options[4]. 0 or
// 6 fails the script and pushes nothing.
ScriptOpResult ScriptWorldOps::pushOption(ScriptVM& vm, const std::array<std::string, 5>& options,
                                          std::int32_t n, bool keepMarkup) {
    if (n < 1 || n > static_cast<std::int32_t>(options.size())) return fail(vm);
    vm.pushString(markupRule(options[static_cast<std::size_t>(n - 1)], keepMarkup));
    return ScriptOpResult::Continue;
}

void ScriptWorldOps::pushPathStep(ScriptVM& vm, ScriptWorldServices::ActorKind kind,
                                  std::int32_t slot, std::int32_t step) {
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The order of the tests matters: the slot is checked before the world is asked about it, and
    // x and y are used only when pathStep reports success. A caller may therefore pass slot -1 for
    // "no actor" and get -1 pushed.
    if (slot < 0 || step < 0 || step >= world.pathLength(kind, slot) ||
        !world.pathStep(kind, slot, step, x, y)) {
        vm.pushInt(-1);
        return;
    }
    vm.pushInt(packLocal(world, world.currentLevel(), x, y));
}

namespace npc_ops {
namespace {

using ActorKind = ScriptWorldServices::ActorKind;

// Matches the 16 bits that an NPC uid gives to the slot, so a slot taken from a uid is in range.
constexpr std::int32_t NpcSlots = 65536;

// The active NPC's slot, or -1 when activeNpc names none.
std::int32_t ActiveNpcSlot(ScriptVM& vm) {
    const std::int32_t slot = vm.activeNpc;
    if (slot < 0 || slot >= NpcSlots) return -1;
    return ScriptWorldOps::world(vm).hasActor(ActorKind::Npc, slot) ? slot : -1;
}

// An NPC whose type is not available reports -1, the same value that 6753 gives when there is no
// active NPC.
std::int32_t NpcTypeId(const ScriptWorldServices& world, std::int32_t slot) {
    const std::shared_ptr<const NpcType> type = world.npcType(slot);
    return type ? type->m_id : -1;
}

// Opcodes come in pairs, one pair per list: the even one adds and the odd one removes. 6704 and
// 6705 both give list 2, since 5 / 2 truncates.
ScriptOpResult CustomEntryOp(ScriptVM& vm, std::int32_t opcode) {
    const std::int32_t list = (opcode - 6700) / 2;
    MiniMenu* menu = ScriptWorldOps::world(vm).miniMenu();
    if ((opcode & 1) == 0) {
        const std::string text = vm.popString();
        const std::int32_t value = vm.popInt();
        const std::int32_t key = vm.popInt();
        // The menu is left alone once the VM's status holds an error, because the popped operands
        // can then not be relied on.
        if (menu != nullptr && vm.status.Code() == 0) menu->addCustomEntry(key, text, value, list);
    } else {
        const std::int32_t key = vm.popInt();
        if (menu != nullptr && vm.status.Code() == 0) menu->removeCustomEntry(key, list);
    }
    return ScriptOpResult::Continue;
}

ScriptOpResult ActiveNpcPath(ScriptVM& vm, std::int32_t opcode) {
    ScriptWorldServices& world = ScriptWorldOps::world(vm);
    if (opcode == 6755) {
        const std::int32_t slot = ActiveNpcSlot(vm);
        vm.pushInt(slot < 0 ? -1 : world.pathLength(ActorKind::Npc, slot));
        return ScriptOpResult::Continue;
    }
    const std::int32_t step = vm.popInt();
    // A missing NPC needs no test here, since pushPathStep turns slot -1 into a pushed -1.
    ScriptWorldOps::pushPathStep(vm, ActorKind::Npc, ActiveNpcSlot(vm), step);
    return ScriptOpResult::Continue;
}

// Splits the uid that 6751 builds: 327683 is type 5 in the high half and slot 3 in the low half.
// Comparing the type as well as the slot rejects a uid whose slot now holds an NPC of another
// type. A failed pick pushes 0 and leaves the previous active NPC in place.
ScriptOpResult PickNpcByUid(ScriptVM& vm) {
    const std::int32_t uid = vm.popInt();
    const std::int32_t slot = uid & 0xFFFF;
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    if (world.hasActor(ActorKind::Npc, slot) && NpcTypeId(world, slot) == (uid >> 16)) {
        vm.activeNpc = slot;
        vm.pushInt(1);
    } else {
        vm.pushInt(0);
    }
    return ScriptOpResult::Continue;
}

// 6759 names the active NPC and 6761 a type whose id lies below the two flags on the stack. For a
// type, both levels are passed as -1 when the script did not ask for the level.
ScriptOpResult NpcNameOp(ScriptVM& vm, std::int32_t opcode) {
    const bool keepMarkup = vm.popInt() != 0;
    const bool withLevel = vm.popInt() != 0;
    ScriptWorldServices& world = ScriptWorldOps::world(vm);
    std::string name;
    if (opcode == 6759) {
        const std::int32_t slot = ActiveNpcSlot(vm);
        if (slot < 0) return ScriptWorldOps::fail(vm);
        name = withLevel ? world.npcMenuName(slot) : world.actorName(ActorKind::Npc, slot);
    } else {
        const std::shared_ptr<const NpcType> type = getNpcType(vm.popInt());
        name = formatCombatLevelName(type->m_name, withLevel ? type->m_combatLevel : -1,
                                     withLevel ? world.localCombatLevel() : -1);
    }
    vm.pushString(ScriptWorldOps::markupRule(std::move(name), keepMarkup));
    return ScriptOpResult::Continue;
}

ScriptOpResult NpcTypeOption(ScriptVM& vm, std::int32_t opcode) {
    const bool keepMarkup = vm.popInt() != 0;
    const std::int32_t n = vm.popInt();
    std::shared_ptr<const NpcType> type;
    if (opcode == 6760) {
        const std::int32_t slot = ActiveNpcSlot(vm);
        if (slot >= 0) type = ScriptWorldOps::world(vm).npcType(slot);
        if (!type) return ScriptWorldOps::fail(vm);
    } else {
        type = getNpcType(vm.popInt());
    }
    // With an error already in the status, n may not be a real operand, so no option is looked up.
    if (vm.status.Code() != 0) return ScriptOpResult::Continue;
    return ScriptWorldOps::pushOption(vm, type->m_actions, n, keepMarkup);
}

// An index outside the list gives -1. The sign is tested first, as a negative index would turn
// into a huge size_t in the comparison.
std::int32_t ListEntry(const std::vector<std::int32_t>& list, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return -1;
    return list[static_cast<std::size_t>(index)];
}

ScriptOpResult NpcTypeQuery(ScriptVM& vm, std::int32_t opcode) {
    // 6765 takes only a type id. Popping an index for it would consume the id and misplace the
    // rest of the stack.
    const std::int32_t index = opcode == 6765 ? 0 : vm.popInt();
    const std::shared_ptr<const NpcType> type = getNpcType(vm.popInt());
    switch (opcode) {
        case 6763: {
            // Index -1 leaves the choice of variant to the type, while other values ask for that
            // entry directly. No variant gives -1.
            const std::shared_ptr<const NpcType> variant =
                index == -1 ? type->resolveMultiNpc() : type->resolveMultiNpcAt(index);
            vm.pushInt(variant ? variant->m_id : -1);
            break;
        }
        case 6764:
            // Two results are pushed, archive id first, so the sprite index is on top. The lists
            // are read separately, so one can give -1 while the other has a value.
            vm.pushInt(ListEntry(type->m_headIconArchiveIds, index));
            vm.pushInt(ListEntry(type->m_headIconSpriteIndexes, index));
            break;
        default:  // 6765
            vm.pushInt(type->m_combatLevel);
            break;
    }
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult Execute(ScriptVM& vm, std::int32_t opcode) {
    if (opcode >= 6700 && opcode <= 6709) return CustomEntryOp(vm, opcode);
    ScriptWorldServices& world = ScriptWorldOps::world(vm);
    switch (opcode) {
        case 6750: {
            const std::int32_t slot = ActiveNpcSlot(vm);
            vm.pushString(slot < 0 ? std::string() : world.actorName(ActorKind::Npc, slot));
            return ScriptOpResult::Continue;
        }
        case 6751:
        case 6752:
        case 6753: {
            const std::int32_t slot = ActiveNpcSlot(vm);
            const std::int32_t typeId = slot < 0 ? -1 : NpcTypeId(world, slot);
            std::int32_t value = -1;
            // The type goes in the high half and the slot in the low half: type 5 in slot 3 gives
            // 5 x 65536 + 3 = 327683. The shift is done unsigned because typeId may be -1.
            if (slot >= 0 && opcode == 6751)
                value = static_cast<std::int32_t>(static_cast<std::uint32_t>(typeId) << 16) + slot;
            else if (slot >= 0 && opcode == 6752)
                value = world.npcAddTimeId(slot);
            else if (opcode == 6753)
                value = typeId;
            vm.pushInt(value);
            return ScriptOpResult::Continue;
        }
        case 6754:
            vm.pushString(getNpcType(vm.popInt())->m_name);
            return ScriptOpResult::Continue;
        case 6755:
        case 6756:
            return ActiveNpcPath(vm, opcode);
        // Both operands are taken off before the NPC is checked, so the stack ends up the same
        // when there is nobody to show the text.
        case 6757: {
            const std::int32_t cycles = vm.popInt();
            const std::string text = vm.popString();
            const std::int32_t slot = ActiveNpcSlot(vm);
            if (slot >= 0 && vm.status.Code() == 0)
                world.setOverheadText(ActorKind::Npc, slot, text, cycles);
            return ScriptOpResult::Continue;
        }
        case 6758:
            return PickNpcByUid(vm);
        case 6759:
        case 6761:
            return NpcNameOp(vm, opcode);
        case 6760:
        case 6762:
            return NpcTypeOption(vm, opcode);
        case 6763:
        case 6764:
        case 6765:
            return NpcTypeQuery(vm, opcode);
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace npc_ops

ScriptOpResult ScriptOps6700::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    return npc_ops::Execute(vm, opcode);
}

}  // namespace mrth::tarnwick
