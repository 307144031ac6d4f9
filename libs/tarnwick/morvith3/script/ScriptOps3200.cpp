/*
 * Carries out script requests for sound effects, songs and jingles, and reads and writes
 * preferences by numeric id. Arguments come off the VM stack last pushed first, and the work goes
 * to ScriptGameServices or to a PreferenceBinding found in the client or the game set. A missing
 * set and an unknown id both show up as a null binding, which the small helpers turn into 0, no
 * write, or a range of -1 and -1. Ops 3209 and 3210 search both sets and record an error when
 * neither has the id, yet the script still continues.
 */
#include "tarnwick/morvith3/script/ScriptOps3200.h"

#include "tarnwick/morvith3/script/ScriptGameServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"
#include "web/PreferenceBinding.h"

namespace mrth::tarnwick {
namespace {

// The volumes of ops 3203-3208.
constexpr std::int32_t MidiVolumeId = 7;

// A 0 may be the stored value or a missing binding; 3216 and 3218 let a script tell the two apart.
std::int32_t ValueOrZero(PreferenceBinding* binding) {
    return binding != nullptr ? binding->getInt() : 0;
}

void SetIfPresent(PreferenceBinding* binding, std::int32_t value) {
    if (binding != nullptr) binding->setInt(value);
}

void PushRange(ScriptVM& vm, PreferenceBinding* binding) {
    std::int32_t min = -1;
    std::int32_t max = -1;
    // Both bounds are set again on failure, so nothing a failed getRange may have written reaches
    // the script. The maximum is pushed last and is popped first.
    if (binding == nullptr || !binding->getRange(min, max)) min = max = -1;
    vm.pushInt(min);
    vm.pushInt(max);
}

// Client first, then game; null when neither holds the id.
PreferenceBinding* EitherBinding(ScriptGameServices& game, std::int32_t id) {
    if (PreferenceBinding* binding = ScriptOps3200::clientBinding(game, id)) return binding;
    return ScriptOps3200::gameBinding(game, id);
}

}  // namespace

PreferenceBinding* ScriptOps3200::clientBinding(ScriptGameServices& game, std::int32_t id) {
    ClientPreferences* preferences = game.clientPreferences();
    return preferences != nullptr ? preferences->findBinding(id) : nullptr;
}

PreferenceBinding* ScriptOps3200::gameBinding(ScriptGameServices& game, std::int32_t id) {
    GamePreferences* preferences = game.gamePreferences();
    return preferences != nullptr ? preferences->findBinding(id) : nullptr;
}

ScriptOpResult ScriptOps3200::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptGameServices& game = vm.host().gameServices();
    switch (opcode) {
        case 3200: {
            const std::int32_t delay = vm.popInt();
            const std::int32_t loops = vm.popInt();
            // The script pushes the effect, then loops, then delay. The first two pops need their
            // own statements because C++ does not fix the order in which call arguments are
            // evaluated.
            game.queueSoundEffect(vm.popInt(), loops, delay);
            break;
        }
        case 3201:
            game.playSong(vm.popInt());
            break;
        case 3202:
            // Discards the top value; the jingle's argument lies beneath it.
            vm.popInt();
            game.playJingle(vm.popInt());
            break;
        case 3203:
        case 3205:
        case 3207:
            // The setters are two opcodes apart, so half the distance from 3203 is 0, 1 or 2 and
            // the ids are 7, 8 and 9: 3207 gives 7 + 4 / 2 = 9. The value is popped even if the
            // binding is missing.
            SetIfPresent(gameBinding(game, MidiVolumeId + (opcode - 3203) / 2), vm.popInt());
            break;
        case 3204:
        case 3206:
        case 3208:
            // Same mapping counted from 3204, so 3206 reads id 8, the one 3205 writes.
            vm.pushInt(ValueOrZero(gameBinding(game, MidiVolumeId + (opcode - 3204) / 2)));
            break;
        case 3209: {
            const std::int32_t value = vm.popInt();
            const std::int32_t id = vm.popInt();
            if (PreferenceBinding* binding = EitherBinding(game, id))
                binding->setInt(value);
            else
                vm.status.SetFormatted(1, "Unknown preference id %d", id);
            break;
        }
        case 3210: {
            const std::int32_t id = vm.popInt();
            PreferenceBinding* binding = EitherBinding(game, id);
            // The 0 for an unknown id is pushed before the error is recorded, so the script gets
            // its one result either way.
            vm.pushInt(ValueOrZero(binding));
            if (binding == nullptr) vm.status.SetFormatted(1, "Unknown preference id %d", id);
            break;
        }
        case 3211:
            // Accepted without touching the stack.
            break;
        case 3212:
        case 3213: {
            const std::int32_t value = vm.popInt();
            const std::int32_t id = vm.popInt();
            // Each op looks in one set alone, and an unknown id is ignored without setting the
            // status, unlike in 3209.
            SetIfPresent(opcode == 3212 ? clientBinding(game, id) : gameBinding(game, id), value);
            break;
        }
        case 3214:
            vm.pushInt(ValueOrZero(clientBinding(game, vm.popInt())));
            break;
        case 3215:
            vm.pushInt(ValueOrZero(gameBinding(game, vm.popInt())));
            break;
        case 3216:
            vm.pushInt(clientBinding(game, vm.popInt()) != nullptr ? 1 : 0);
            break;
        case 3217:
            PushRange(vm, clientBinding(game, vm.popInt()));
            break;
        case 3218:
            vm.pushInt(gameBinding(game, vm.popInt()) != nullptr ? 1 : 0);
            break;
        case 3219:
            PushRange(vm, gameBinding(game, vm.popInt()));
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
