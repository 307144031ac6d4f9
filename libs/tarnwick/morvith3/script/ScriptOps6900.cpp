/*
 * Runs script opcodes that read or choose the active player, fetch player option texts from the
 * menu and test coordinates. Operands and answers travel on the VM's int and string stacks, while
 * the data comes from the world services. vm.activePlayer is the state that ties calls together:
 * 6901 points it at the local player, and the name, path and overhead text ops then act on that
 * slot. They check it anew on each call, so a slot whose actor has gone counts as no player.
 */
#include "tarnwick/morvith3/script/ScriptOps6900.h"

#include <string>

#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/script/ScriptWorldOps.h"

namespace mrth::tarnwick {

namespace player_ops {
namespace {

using PlayerKind = ScriptWorldServices::ActorKind;

constexpr std::int32_t PlayerSlots = 2048;

// The range test comes first, so hasActor is asked only about slots 0 to 2047; -1 or 2048 is
// refused without a call.
bool IsPlayerSlot(const ScriptWorldServices& world, std::int32_t slot) {
    return slot >= 0 && slot < PlayerSlots && world.hasActor(PlayerKind::Player, slot);
}

// The active player's slot, or -1 when activePlayer names none.
std::int32_t ActivePlayerSlot(ScriptVM& vm) {
    return IsPlayerSlot(ScriptWorldOps::world(vm), vm.activePlayer) ? vm.activePlayer : -1;
}

ScriptOpResult PlayerOptionText(ScriptVM& vm) {
    const bool keepMarkup = vm.popInt() != 0;
    const std::int32_t n = vm.popInt();
    // Option numbers start at 1, so 0 is refused, and no string is pushed in that case.
    if (n < 1 || n > MiniMenu::PlayerOptionCount) {
        // Stops at the interpreter's next status check, with the trace.
        vm.status.Set(1);
        return ScriptOpResult::Continue;
    }
    const MiniMenu* menu = ScriptWorldOps::world(vm).miniMenu();
    vm.pushString(menu != nullptr ? ScriptWorldOps::markupRule(menu->playerOption(n), keepMarkup)
                                  : std::string());
    return ScriptOpResult::Continue;
}

}  // namespace

ScriptOpResult Execute(ScriptVM& vm, std::int32_t opcode) {
    ScriptWorldServices& world = ScriptWorldOps::world(vm);
    switch (opcode) {
        case 6900: {
            const std::int32_t slot = ActivePlayerSlot(vm);
            vm.pushString(slot < 0 ? std::string() : world.actorName(PlayerKind::Player, slot));
            return ScriptOpResult::Continue;
        }
        case 6901: {
            const std::int32_t local = world.localPlayerIndex();
            // Without a live local player the old activePlayer stays as it was, and the answer is
            // -1 rather than 0.
            if (!IsPlayerSlot(world, local)) {
                vm.pushInt(-1);
                return ScriptOpResult::Continue;
            }
            vm.activePlayer = local;
            vm.pushInt(1);
            return ScriptOpResult::Continue;
        }
        case 6902: {
            const std::int32_t slot = ActivePlayerSlot(vm);
            vm.pushInt(slot < 0 ? 0 : world.pathLength(PlayerKind::Player, slot));
            return ScriptOpResult::Continue;
        }
        case 6903: {
            const std::int32_t step = vm.popInt();
            ScriptWorldOps::pushPathStep(vm, PlayerKind::Player, ActivePlayerSlot(vm), step);
            return ScriptOpResult::Continue;
        }
        case 6904:
            // This is the raw value, not passed through ActivePlayerSlot, so it can name a slot
            // that has no actor.
            vm.pushInt(vm.activePlayer);
            return ScriptOpResult::Continue;
        case 6905:
            vm.pushInt(world.localPlayerIndex());
            return ScriptOpResult::Continue;
        case 6906: {
            const std::int32_t cycles = vm.popInt();
            const std::string text = vm.popString();
            const std::int32_t slot = ActivePlayerSlot(vm);
            // A failed pop leaves a nonzero status, and the operands it gave must not reach the
            // world.
            if (slot >= 0 && vm.status.Code() == 0)
                world.setOverheadText(PlayerKind::Player, slot, text, cycles);
            return ScriptOpResult::Continue;
        }
        case 6907:
            return PlayerOptionText(vm);
        case 6950:
            vm.pushInt(vm.activeCoord);
            return ScriptOpResult::Continue;
        case 6951: {
            std::int32_t level = 0;
            std::int32_t x = 0;
            std::int32_t y = 0;
            // The answer is only whether the conversion succeeds; the level and tile it yields are
            // dropped.
            vm.pushInt(ScriptWorldOps::toLocal(world, vm.popInt(), level, x, y) ? 1 : 0);
            return ScriptOpResult::Continue;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace player_ops

ScriptOpResult ScriptOps6900::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    return player_ops::Execute(vm, opcode);
}

}  // namespace mrth::tarnwick
