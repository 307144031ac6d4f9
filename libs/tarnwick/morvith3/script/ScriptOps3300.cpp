/*
 * Answers script questions about the running game by reading ScriptGameServices and pushing ints.
 * Absent data gives a default instead of an error: an unavailable position counts as 0, and a
 * missing inventory store gives -1 or 0. Map positions travel as one packed int, which 3308 and
 * 3330 build, 3309 to 3311 take apart and 3325 moves. The two groups of inventory ops share one
 * helper and differ by an offset on the inventory id. Of the ops handled here, 3329 alone pushes
 * nothing.
 */
#include "tarnwick/morvith3/script/ScriptOps3300.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "tarnwick/morvith3/config/InvType.h"
#include "tarnwick/morvith3/net/ClientInventory.h"
#include "tarnwick/morvith3/script/ScriptGameServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {
namespace {

// The server's second set of inventories.
constexpr std::int32_t OtherInventorySet = 32768;

// plane << 28 | x << 14 | y, in unsigned 32 bits: the two's-complement
// packing without an overflowing signed shift.
std::int32_t PackGameCoord(std::int32_t plane, std::int32_t x, std::int32_t y) {
    // Plane 1, x 3200 and y 3200 give 268435456 + 52428800 + 3200 = 320867456. The parts are not
    // masked, so x and y must lie in 0 to 16383; a larger y would spill into the bits of x, and a
    // negative one would set all the bits above it.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(plane) << 28 |
                                     static_cast<std::uint32_t>(x) << 14 |
                                     static_cast<std::uint32_t>(y));
}

// The inventory ops 3301-3303 on inventory inv (+ offset).
void InventoryOp(ScriptVM& vm, const ClientInventory* store, std::int32_t kind,
                 std::int32_t offset) {
    // The inventory id is below this value on the stack, so the order of the two pops matters.
    const std::int32_t second = vm.popInt();
    // The offset is 0 or 32768, so inventory 93 becomes 32861 for the second group. The sum is
    // unsigned because a script may pass an id near the int limit, and signed overflow is
    // undefined.
    const std::int32_t inventory = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(vm.popInt()) + static_cast<std::uint32_t>(offset));
    // The kind is the opcode's distance from the first of its group. Without a store, kind 0
    // answers -1 and the others 0, so a missing object differs from an object 0.
    switch (kind) {
        case 0:
            vm.pushInt(store != nullptr ? store->getInventoryObject(inventory, second) : -1);
            break;
        case 1:
            vm.pushInt(store != nullptr ? store->getInventoryCount(inventory, second) : 0);
            break;
        default: {
            const std::int64_t total =
                store != nullptr ? store->getInventoryTotal(inventory, second) : 0;
            // A sum past the int range wraps as the 32-bit sum would.
            vm.pushInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(total)));
            break;
        }
    }
}

}  // namespace

ScriptOpResult ScriptOps3300::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptGameServices& game = vm.host().gameServices();
    switch (opcode) {
        case 3300:
            vm.pushInt(game.cycle());
            break;
        case 3301:
        case 3302:
        case 3303:
            InventoryOp(vm, game.inventories(), opcode - 3301, 0);
            break;
        case 3304: {
            const std::uint32_t size = getInvType(vm.popInt())->m_size;
            // Sizes above 2147483647 are held at that value; a plain cast would turn them
            // negative.
            vm.pushInt(static_cast<std::int32_t>(
                std::min<std::uint32_t>(size, std::numeric_limits<std::int32_t>::max())));
            break;
        }
        case 3305:
        case 3306:
        case 3307: {
            const std::int32_t skill = vm.popInt();
            const bool inTable = skill >= 0 && skill < ScriptGameServices::SkillCount;
            // The distance from 3305 picks the table, so the values of ScriptSkillTable must
            // follow the opcode order. The range test comes first, and a skill outside it never
            // reaches the lookup.
            vm.pushInt(inTable ? game.skill(static_cast<ScriptSkillTable>(opcode - 3305), skill)
                               : 0);
            break;
        }
        case 3308: {
            std::int32_t fineX = 0;
            std::int32_t fineY = 0;
            // With no position available, both parts are cleared again and the answer is the
            // region's base corner on the current plane.
            if (!game.localFinePosition(fineX, fineY)) fineX = fineY = 0;
            // The shift by 7 divides by 128 to get whole squares: a fine x of 6464 is square 50,
            // and with a base of 3200 the packed x is 3250.
            vm.pushInt(PackGameCoord(game.plane(), (fineX >> 7) + game.regionBaseX(),
                                     (fineY >> 7) + game.regionBaseY()));
            break;
        }
        case 3309:
            // The mask drops the plane bits that remain above x after the shift: 320867456 >> 14
            // is 19584, and its low 14 bits are 3200.
            vm.pushInt((vm.popInt() >> 14) & 0x3FFF);
            break;
        case 3310:
            // The shift is on a signed value, so a packed int with the top bit set gives a
            // negative plane.
            vm.pushInt(vm.popInt() >> 28);
            break;
        case 3311:
            vm.pushInt(vm.popInt() & 0x3FFF);
            break;
        case 3312:
            vm.pushInt(game.membersWorld() ? 1 : 0);
            break;
        case 3313:
        case 3314:
        case 3315:
            InventoryOp(vm, game.inventories(), opcode - 3313, OtherInventorySet);
            break;
        case 3316: {
            const std::int32_t rights = game.accountRights();
            // Rights of 1 are reported as 0, the same as none; 2 and above pass through unchanged.
            vm.pushInt(rights > 1 ? rights : 0);
            break;
        }
        case 3317:
            vm.pushInt(game.updateCountdown());
            break;
        case 3318:
            vm.pushInt(game.worldId());
            break;
        case 3321:
            // Whole hundreds, rounded toward zero: 4567 reads as 45 here, while 3331 gives the raw
            // 4567.
            vm.pushInt(game.energy() / 100);
            break;
        case 3322:
            vm.pushInt(game.weight());
            break;
        case 3323:
            vm.pushInt(game.loginFlag() ? 1 : 0);
            break;
        case 3324:
            vm.pushInt(game.gameMode());
            break;
        case 3325: {
            // The packed position was pushed first, then dx, dplane and dy, so they come off in
            // reverse.
            const std::int32_t dy = vm.popInt();
            const std::int32_t dplane = vm.popInt();
            const std::int32_t dx = vm.popInt();
            const std::int32_t coord = vm.popInt();
            // Unsigned: a plane or x carried past bit 31 wraps, never
            // overflows.
            const std::uint32_t sum =
                static_cast<std::uint32_t>(coord) + (static_cast<std::uint32_t>(dplane) << 28) +
                (static_cast<std::uint32_t>(dx) << 14) + static_cast<std::uint32_t>(dy);
            // The parts are added, not replaced, so negative steps work: dy = -1 on a y of 3200
            // gives 3199. A y pushed past 16383 carries into x.
            vm.pushInt(static_cast<std::int32_t>(sum));
            break;
        }
        case 3326:
            vm.pushInt(game.mouseX());
            break;
        case 3327:
            vm.pushInt(game.mouseY());
            break;
        case 3328: {
            const std::int64_t left = game.idleTimeRemaining();
            // Time already run out reads as 0, and a value too large for an int is held at the
            // maximum, so the narrowing cast cannot change it.
            vm.pushInt(static_cast<std::int32_t>(
                std::clamp<std::int64_t>(left, 0, std::numeric_limits<std::int32_t>::max())));
            break;
        }
        case 3329:
            game.resetActivityTime();
            break;
        case 3330: {
            std::int32_t flagX = 0;
            std::int32_t flagY = 0;
            game.minimapFlag(flagX, flagY);
            // Unlike the fine position in 3308, the flag's values are added to the region base
            // without a shift.
            vm.pushInt(PackGameCoord(game.plane(), flagX + game.regionBaseX(),
                                     flagY + game.regionBaseY()));
            break;
        }
        case 3331:
            vm.pushInt(game.energy());
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
