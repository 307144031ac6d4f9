/*
 * Runs script ops from 3100 to 3189 that act on the client as a whole: messages, sends, drags,
 * input capture, client flags and preferences. execute() first passes platform ops to
 * executePlatform() and handles the others in one switch, popping arguments from the VM's stacks
 * and pushing results back. The state lives elsewhere, in the flags held by the game services and
 * in preference bindings found through ScriptOps3200. Arguments come off in the reverse of the
 * order in which the script pushed them, so the order of the pops in each case must not change.
 */
#include "tarnwick/morvith3/script/ScriptOps3000.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/AppContext.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ScriptGameServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptOps3200.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "web/PreferenceBinding.h"

namespace mrth::tarnwick {
namespace {

// The preference ids these ops address by name.
constexpr std::int32_t RemoveRoofId = 1;
// This id and the three below are looked up with clientBinding(), whereas RemoveRoofId goes
// through gameBinding().
constexpr std::int32_t HideUserNameId = 2;
constexpr std::int32_t MuteTitleScreenId = 3;
constexpr std::int32_t FpsLimitId = 5;
constexpr std::int32_t BrightnessId = 6;

ScriptOpResult AbortClientOp(ScriptVM& vm) {
    vm.status.Set(1);
    return ScriptOpResult::Abort;
}

// 3153 and 3154 lie inside the platform range but are answered by the switch in execute(), so they
// are left out here. Without that exception their cases would never be reached.
bool IsPlatformOp(std::int32_t opcode) {
    return opcode == 3134 || opcode == 3135 || opcode == 3145 ||
           (opcode >= 3150 && opcode <= 3180 && opcode != 3153 && opcode != 3154);
}

// A bool argument is true only when it is 1.
bool IsOne(std::int32_t value) {
    return value == 1;
}

// Touches one bit and keeps the others: with a mask of 5, clearing bit 4 leaves 1 and setting bit
// 2 gives 7. Any flag other than 1 clears.
void SetFilterBit(ScriptClientFlags& flags, std::int32_t bit, std::int32_t flag) {
    if (IsOne(flag))
        flags.playerFilterMask |= bit;
    else
        flags.playerFilterMask &= ~bit;
}

// A missing binding reads as 0, which the script cannot tell from a stored 0.
std::int32_t ReadPreference(PreferenceBinding* binding) {
    return binding != nullptr ? binding->getInt() : 0;
}

// Without a binding the value is dropped. Callers pop it while building the arguments, so the
// stack is the same either way.
void WritePreference(PreferenceBinding* binding, std::int32_t value) {
    if (binding != nullptr) binding->setInt(value);
}

// Shared by 3108 and 3109. An empty handle aborts the script, by which time the offsets have
// already been popped.
ScriptOpResult StartDrag(ScriptVM& vm, const ComponentHandle& component, std::int32_t offsetX,
                         std::int32_t offsetY) {
    if (!component) return AbortClientOp(vm);
    vm.host().gameServices().startDrag(component, offsetX, offsetY);
    return ScriptOpResult::Continue;
}

}  // namespace

// Accepts an optional sign followed by decimal digits and nothing else. Empty text, spaces, other
// characters and values outside the 32-bit range all give 0, so a caller cannot tell bad text from
// "0".
std::int32_t ScriptOps3000::parseDecimal(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    // Takes one sign at most; in "--5" the second '-' reaches the digit test and gives 0.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at == text.size()) return 0;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // The limit is one above the maximum so that "-2147483648" gets through, as its digits are
        // read before the sign is applied. Testing after each digit also keeps a long text from
        // overflowing the 64-bit value.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;
    }
    if (negative) value = -value;
    // Refuses 2147483648 without a minus, which the looser limit in the loop let pass.
    if (value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(value);
}

ScriptOpResult ScriptOps3000::execute(ScriptVM& vm, std::int32_t opcode, bool secondary) {
    if (IsPlatformOp(opcode)) return executePlatform(vm, opcode);
    ScriptGameServices& game = vm.host().gameServices();
    ScriptClientFlags& flags = game.flags();
    // May be an empty handle, so the cases that use it have to test it first.
    const ComponentHandle& active = vm.activeComponents[secondary ? 1 : 0];
    switch (opcode) {
        case 3100:
            game.addMessage(0, vm.popString());
            break;
        case 3101: {
            // The delay is on top, although setLocalSequence() takes it second.
            const std::int32_t delay = vm.popInt();
            const std::int32_t sequence = vm.popInt();
            game.setLocalSequence(sequence, delay);
            break;
        }
        case 3102: {
            const std::int32_t type = vm.popInt();
            game.addMessage(type, vm.popString());
            break;
        }
        case 3103:
            // Only records a request. While modals are already being closed it is ignored, so a
            // script run during that step does not ask for another round.
            if (!vm.closingModals) vm.closeModalsRequested = true;
            break;
        case 3104:
            // Text that is not a valid number is still sent, as 0.
            game.sendNumber(parseDecimal(vm.popString()));
            break;
        case 3105:
            game.sendScriptText(vm.popString());
            break;
        case 3106:
            game.sendScriptTextAlt(vm.popString());
            break;
        case 3107: {
            const std::int32_t option = vm.popInt();
            game.playerOptionByName(option, vm.popString());
            break;
        }
        case 3108: {
            // Pops the id, then the Y offset, then the X offset. The child index of -1 asks for
            // the component by id alone.
            const std::int32_t id = vm.popInt();
            const std::int32_t offsetY = vm.popInt();
            const std::int32_t offsetX = vm.popInt();
            return StartDrag(vm, vm.host().getComponentChild(id, -1), offsetX, offsetY);
        }
        case 3109: {
            const std::int32_t offsetY = vm.popInt();
            const std::int32_t offsetX = vm.popInt();
            return StartDrag(vm, active, offsetX, offsetY);
        }
        case 3110:
            flags.primaryClicksOnly = IsOne(vm.popInt());
            break;
        case 3111:
            vm.pushInt(ReadPreference(ScriptOps3200::gameBinding(game, RemoveRoofId)));
            break;
        case 3112:
            WritePreference(ScriptOps3200::gameBinding(game, RemoveRoofId), vm.popInt());
            break;
        case 3113: {
            const std::int32_t mode = vm.popInt();
            const std::string address = vm.popString();
            // Both arguments are popped before this test, so the stacks stay balanced without a
            // context. The result of opening the address is dropped and the script goes on.
            if (AppContext* context = vm.host().appContext())
                static_cast<void>(context->openUrl(address, mode == 1 ? 1 : 0));
            break;
        }
        case 3115:
            game.sendScriptValue(vm.popInt());
            break;
        case 3116: {
            const std::int32_t code = vm.popInt();
            // The second text is on top; naming the two pops keeps the texts in pushed order for
            // the call.
            const std::string second = vm.popString();
            const std::string first = vm.popString();
            game.sendScriptTexts(code, first, second);
            break;
        }
        case 3117:
            flags.menuShiftGuard = IsOne(vm.popInt());
            // Called after the flag is stored, so that the new value is already in place when the
            // services are told of the change.
            game.menuSettingsChanged();
            break;
        case 3118:
            flags.menuMouseOverText = IsOne(vm.popInt());
            break;
        case 3119:
            flags.renderSelf = IsOne(vm.popInt());
            break;
        case 3120:
            SetFilterBit(flags, ScriptClientFlags::FilterFriends, vm.popInt());
            break;
        case 3121:
            SetFilterBit(flags, ScriptClientFlags::FilterChannel, vm.popInt());
            break;
        case 3122:
            SetFilterBit(flags, ScriptClientFlags::FilterOthers, vm.popInt());
            break;
        case 3123:
            SetFilterBit(flags, ScriptClientFlags::FilterLocal, vm.popInt());
            break;
        case 3124:
            // Clears the whole mask at once, including the bits set by 3120-3123.
            flags.playerFilterMask = 0;
            break;
        case 3125:
            flags.clickCrossShown = IsOne(vm.popInt());
            game.menuSettingsChanged();
            break;
        case 3126:
            flags.showMessageBox = IsOne(vm.popInt());
            break;
        case 3127:
            flags.menuForceShift = IsOne(vm.popInt());
            game.menuSettingsChanged();
            break;
        case 3128:
            vm.pushInt(flags.menuForceShift ? 1 : 0);
            break;
        case 3129:
            // The alternate rate was pushed last and so is read first. Two separate statements fix
            // that order.
            flags.cameraTurnRateAlt = vm.popInt();
            flags.cameraTurnRate = vm.popInt();
            break;
        case 3130:
            flags.crossFades = IsOne(vm.popInt());
            flags.crossSprite = vm.popInt();
            game.menuSettingsChanged();
            break;
        case 3131:
            flags.menuActionText = IsOne(vm.popInt());
            game.menuSettingsChanged();
            break;
        case 3132:
            // Pushes two results, leaving the height on top.
            vm.pushInt(game.canvasWidth());
            vm.pushInt(game.canvasHeight());
            break;
        case 3133:
            // Negative limits are stored as 0: -5 becomes 0, while 60 stays 60.
            WritePreference(ScriptOps3200::clientBinding(game, FpsLimitId),
                            std::max(vm.popInt(), 0));
            break;
        case 3136:
            flags.inputCaptureMode = 3;
            flags.inputCaptureId = vm.popInt();
            break;
        case 3137:
            flags.inputCaptureMode = 2;
            flags.inputCaptureId = vm.popInt();
            break;
        case 3138:
            // Only the mode changes; inputCaptureId keeps its last value.
            flags.inputCaptureMode = 0;
            break;
        case 3139:
            flags.inputCaptureMode = 1;
            break;
        case 3140:
            flags.inputCaptureMode = 3;
            // Like 3136, but with the id of the active component, or -1 when the slot is empty.
            flags.inputCaptureId = active ? active->id : -1;
            break;
        case 3141:
            WritePreference(ScriptOps3200::clientBinding(game, HideUserNameId), vm.popInt());
            break;
        case 3142:
            vm.pushInt(ReadPreference(ScriptOps3200::clientBinding(game, HideUserNameId)));
            break;
        case 3143:
            game.setRememberUserName(IsOne(vm.popInt()));
            break;
        case 3144:
            vm.pushInt(game.rememberUserName() ? 1 : 0);
            break;
        case 3146:
            WritePreference(ScriptOps3200::clientBinding(game, MuteTitleScreenId), vm.popInt());
            break;
        case 3147:
            // Inverts the preference: 0 pushes 1 and any other value pushes 0. A missing binding
            // reads as 0 and so also pushes 1.
            vm.pushInt(
                ReadPreference(ScriptOps3200::clientBinding(game, MuteTitleScreenId)) == 0 ? 1 : 0);
            break;
        case 3148:
            game.acknowledgeConfigValue();
            break;
        case 3149:
            vm.pushInt(game.isConfigValueAcknowledged() ? 1 : 0);
            break;
        case 3153:
            vm.pushInt(game.loadingPercent());
            break;
        case 3154:
            vm.pushInt(10000);
            break;
        case 3181:
            WritePreference(ScriptOps3200::clientBinding(game, BrightnessId), vm.popInt());
            break;
        case 3182:
            vm.pushInt(ReadPreference(ScriptOps3200::clientBinding(game, BrightnessId)));
            break;
        case 3183:
            // Any nonzero value counts as true here, so 2 turns the flag on, unlike the ops that
            // go through IsOne().
            flags.antiDrag = vm.popInt() != 0;
            break;
        case 3184:
            vm.pushInt(flags.antiDrag ? 1 : 0);
            break;
        case 3185:
            game.setDrawDistance(vm.popInt());
            break;
        case 3186:
            vm.pushInt(game.drawDistance());
            break;
        case 3187:
            // The two strings are popped only to keep the string stack balanced; the op has no
            // other effect.
            vm.popString();
            vm.popString();
            break;
        case 3188:
            // Accepted without any effect, so that a script using it goes on and does not end in
            // UnknownOp.
            break;
        case 3189:
            game.preloadSequenceFrames(vm.popInt());
            break;
        default:
            // Numbers in the range without a case, such as 3114, end up here with the stacks
            // untouched.
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
