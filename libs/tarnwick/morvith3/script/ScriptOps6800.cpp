/*
 * Opcodes about locations and ground items work either on the VM's active one, set by a pick
 * opcode, or on a definition id from the stack. Picks turn a packed coordinate into local level, x
 * and y, search the world there and push 1 or 0; a failed pick keeps the earlier selection. With
 * nothing active, plain queries answer -1 or an empty string, whereas the opcodes with a markup
 * flag and the size opcodes fail the script. Opcode 6850 divides the two families.
 */
#include "tarnwick/morvith3/script/ScriptOps6800.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/script/ScriptWorldOps.h"

namespace mrth::tarnwick {

namespace loc_item_ops {
namespace {

// The pointer is borrowed from vm.activeLoc and must not be used after that is assigned.
// LocationOp keeps to this by returning straight from PickLocation.
const LocType* ActiveLocType(const ScriptVM& vm) {
    return vm.activeLoc.m_type.get();
}

ScriptOpResult PickLocation(ScriptVM& vm) {
    const std::int32_t id = vm.popInt();
    const std::int32_t coord = vm.popInt();
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    std::int32_t level = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t layer = -1;
    // The layer stays at -1 when the coordinate has no local form, so one range test below covers
    // both a bad coordinate and a location that was not found.
    if (ScriptWorldOps::toLocal(world, coord, level, x, y))
        layer = world.findLocationLayer(level, x, y, id);
    if (layer < 0 || layer >= LocRef::NoLayer) {
        vm.pushInt(0);
        return ScriptOpResult::Continue;
    }
    // The narrowing casts come after the checks: a layer at or above NoLayer has been turned away,
    // and x and y come from a successful toLocal.
    vm.activeLoc =
        LocRef(static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(x),
               static_cast<std::uint8_t>(y), 0, static_cast<std::uint8_t>(layer), getLocType(id));
    vm.pushInt(1);
    return ScriptOpResult::Continue;
}

ScriptOpResult LocationOp(ScriptVM& vm, std::int32_t opcode) {
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    const LocType* active = ActiveLocType(vm);
    switch (opcode) {
        case 6800:
            vm.pushString(active != nullptr ? active->m_name : std::string());
            return ScriptOpResult::Continue;
        case 6801: {
            if (active == nullptr) {
                vm.pushInt(-1);
                return ScriptOpResult::Continue;
            }
            const LocRef& loc = vm.activeLoc;
            // The level is adjusted for bridges at this tile, and the mask keeps it within 0 to 3
            // for packing.
            const std::int32_t level = world.bridgeAdjustedLevel(loc.m_plane, loc.m_x, loc.m_y) & 3;
            vm.pushInt(ScriptWorldOps::packLocal(world, level, loc.m_x, loc.m_y));
            return ScriptOpResult::Continue;
        }
        case 6802:
            vm.pushInt(active != nullptr ? active->m_id : -1);
            return ScriptOpResult::Continue;
        case 6803:
            return PickLocation(vm);
        case 6804: {
            const bool keepMarkup = vm.popInt() != 0;
            // Unlike 6800, which answers with an empty string, this fails the script when no
            // location is active. The flag has been popped by then.
            if (active == nullptr) return ScriptWorldOps::fail(vm);
            vm.pushString(ScriptWorldOps::markupRule(active->m_name, keepMarkup));
            return ScriptOpResult::Continue;
        }
        case 6805: {
            const bool keepMarkup = vm.popInt() != 0;
            const std::int32_t n = vm.popInt();
            if (active == nullptr) return ScriptWorldOps::fail(vm);
            // An error raised while popping makes n unreliable, so the option lookup is skipped
            // and nothing is pushed.
            if (vm.status.Code() != 0) return ScriptOpResult::Continue;
            return ScriptWorldOps::pushOption(vm, active->m_actions, n, keepMarkup);
        }
        case 6806: {
            const bool keepMarkup = vm.popInt() != 0;
            vm.pushString(ScriptWorldOps::markupRule(getLocType(vm.popInt())->m_name, keepMarkup));
            return ScriptOpResult::Continue;
        }
        case 6807: {
            const bool keepMarkup = vm.popInt() != 0;
            const std::int32_t n = vm.popInt();
            // The type id was pushed first and so comes off last, after the flag and the option
            // number.
            const std::shared_ptr<const LocType> type = getLocType(vm.popInt());
            if (vm.status.Code() != 0) return ScriptOpResult::Continue;
            return ScriptWorldOps::pushOption(vm, type->m_actions, n, keepMarkup);
        }
        case 6808: {
            const std::int32_t index = vm.popInt();
            const std::shared_ptr<const LocType> type = getLocType(vm.popInt());
            // Index -1 lets the type resolve its own variant, and other values name an entry. A
            // type without a matching variant gives -1.
            const std::shared_ptr<const LocType> variant =
                index == -1 ? type->resolveMultiLoc() : type->resolveMultiLocAt(index);
            vm.pushInt(variant ? variant->m_id : -1);
            return ScriptOpResult::Continue;
        }
        case 6809:
            vm.pushString(getLocType(vm.popInt())->m_name);
            return ScriptOpResult::Continue;
        case 6810:
        case 6811:
            if (active == nullptr) return ScriptWorldOps::fail(vm);
            vm.pushInt(opcode == 6810 ? active->m_sizeX : active->m_sizeY);
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

// limit - cycle without overflow, clamped to the int range.
std::int32_t CyclesLeft(std::int32_t limit, std::int32_t cycle) {
    // The subtraction is done in 64 bits because two ints can differ by more than an int holds:
    // INT32_MIN - 1 would overflow, and here it is clamped back to INT32_MIN.
    const std::int64_t left = std::int64_t{limit} - cycle;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX));
}

// Makes the item the active one at coord and pushes 1; 0 when there is none.
void PickGroundItem(ScriptVM& vm, std::int32_t coord, GroundItemRef item) {
    // The reference is tested before it is stored, so a miss does not replace the active item.
    if (item.expired()) {
        vm.pushInt(0);
        return;
    }
    vm.setActiveGroundItem(coord, std::move(item));
    vm.pushInt(1);
}

ScriptOpResult GroundItemOp(ScriptVM& vm, std::int32_t opcode) {
    const ScriptWorldServices& world = ScriptWorldOps::world(vm);
    ScriptGroundItem item;
    // Read once for all opcodes. When it returns false the fields of item mean nothing, so each
    // case that uses them looks at active first or discards the result.
    const bool active = world.readGroundItem(vm.activeGroundItem, item);
    switch (opcode) {
        case 6850:
            vm.pushString(active ? getObjType(item.id)->m_name : std::string());
            return ScriptOpResult::Continue;
        case 6851: {
            std::int32_t level = 0;
            std::int32_t x = 0;
            std::int32_t y = 0;
            // The tile comes from the coordinate saved by the pick, not from the item, and it is
            // converted again because it may no longer lie in the local area.
            if (!active || !ScriptWorldOps::toLocal(world, vm.activeGroundItemCoord, level, x, y)) {
                vm.pushInt(-1);
                return ScriptOpResult::Continue;
            }
            vm.pushInt(ScriptWorldOps::packLocal(world, world.visibleLevel(level, x, y) & 3, x, y));
            return ScriptOpResult::Continue;
        }
        case 6852:
            vm.pushInt(active ? item.id : -1);
            return ScriptOpResult::Continue;
        case 6853:
            vm.pushInt(active ? item.quantity : -1);
            return ScriptOpResult::Continue;
        case 6854:
        case 6859: {
            const std::int32_t value = vm.popInt();
            const std::int32_t coord = vm.popInt();
            std::int32_t level = 0;
            std::int32_t x = 0;
            std::int32_t y = 0;
            // Stays default-constructed when the coordinate cannot be converted; PickGroundItem
            // then checks it for expiry like a search result.
            GroundItemRef found;
            if (ScriptWorldOps::toLocal(world, coord, level, x, y))
                found = opcode == 6854 ? world.findGroundItem(level, x, y, value, -1)
                                       : world.groundItemAt(level, x, y, value);
            PickGroundItem(vm, coord, std::move(found));
            return ScriptOpResult::Continue;
        }
        case 6855: {
            const bool keepMarkup = vm.popInt() != 0;
            if (!active) return ScriptWorldOps::fail(vm);
            vm.pushString(ScriptWorldOps::markupRule(getObjType(item.id)->m_name, keepMarkup));
            return ScriptOpResult::Continue;
        }
        case 6856: {
            const bool keepMarkup = vm.popInt() != 0;
            const std::int32_t n = vm.popInt();
            if (!active) return ScriptWorldOps::fail(vm);
            // The active item is checked before the status, so a script without one fails even if
            // popping has already raised an error.
            if (vm.status.Code() != 0) return ScriptOpResult::Continue;
            return ScriptWorldOps::pushOption(vm, getObjType(item.id)->m_groundActions, n,
                                              keepMarkup);
        }
        case 6857: {
            const bool keepMarkup = vm.popInt() != 0;
            vm.pushString(ScriptWorldOps::markupRule(getObjType(vm.popInt())->m_name, keepMarkup));
            return ScriptOpResult::Continue;
        }
        case 6858: {
            const bool keepMarkup = vm.popInt() != 0;
            const std::int32_t n = vm.popInt();
            const std::shared_ptr<const ObjType> type = getObjType(vm.popInt());
            if (vm.status.Code() != 0) return ScriptOpResult::Continue;
            return ScriptWorldOps::pushOption(vm, type->m_groundActions, n, keepMarkup);
        }
        case 6860:
        case 6861: {
            const std::int32_t limit = opcode == 6860 ? item.limitB : item.limitA;
            // A limit that has passed reads as 0, not as a negative count: limit 100 at cycle 130
            // gives -30 and pushes 0. That leaves -1 free to mean that no item is active.
            vm.pushInt(active ? std::max(0, CyclesLeft(limit, world.currentCycle())) : -1);
            return ScriptOpResult::Continue;
        }
        case 6862:
            if (!active)
                vm.pushInt(-1);
            else
                vm.pushInt(!item.flag && CyclesLeft(item.limitA, world.currentCycle()) < 1 ? 1 : 0);
            return ScriptOpResult::Continue;
        case 6863:
            vm.pushInt(active ? item.byteValue : -1);
            return ScriptOpResult::Continue;
        default:
            return ScriptOpResult::UnknownOp;
    }
}

}  // namespace

ScriptOpResult Execute(ScriptVM& vm, std::int32_t opcode) {
    // Only the boundary is tested here. Numbers that neither family knows reach one of the two
    // default cases and return UnknownOp.
    return opcode < 6850 ? LocationOp(vm, opcode) : GroundItemOp(vm, opcode);
}

}  // namespace loc_item_ops

ScriptOpResult ScriptOps6800::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    return loc_item_ops::Execute(vm, opcode);
}

}  // namespace mrth::tarnwick
