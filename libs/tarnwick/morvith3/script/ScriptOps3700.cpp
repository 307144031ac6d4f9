/*
 * Gives scripts access to Steam achievements and int stats. An op pops its operands, reaches the
 * bridge through the host's application context and pushes one int, 1 for success and 0 for
 * failure. A set op reads the present value first and goes on to a change, and an optional store,
 * only when it differs from the wanted one.
 */
#include "tarnwick/morvith3/script/ScriptOps3700.h"

#include <string>

#include "platform/AppContext.h"
#include "platform/SteamBridge.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {
namespace {

SteamBridge* StatsBridge(ScriptVM& vm) {
    AppContext* const context = vm.host().appContext();
    return context != nullptr ? context->steamBridgeSlot().get() : nullptr;
}

// A change that succeeded is stored at once when asked to.
bool StoreAfterChange(os::SteamApi& steam, bool changed, std::int32_t storeNow) {
    // The caller gets the store's result in place of the change's, so a change that succeeded but
    // could not be stored counts as failure.
    return changed && storeNow == 1 ? steam.StoreStats() : changed;
}

bool PlatformSetAchievement(os::SteamApi& steam, const std::string& name, bool achieved,
                            std::int32_t storeNow) {
    bool current = false;
    static_cast<void>(steam.GetAchievement(name.c_str(), &current));
    if (current == achieved) return true;
    const bool changed =
        achieved ? steam.SetAchievement(name.c_str()) : steam.ClearAchievement(name.c_str());
    return StoreAfterChange(steam, changed, storeNow);
}

bool PlatformSetStat(os::SteamApi& steam, const std::string& name, std::int32_t value,
                     std::int32_t storeNow) {
    std::int32_t current = 0;
    static_cast<void>(steam.GetStat(name.c_str(), &current));
    if (current == value) return true;
    return StoreAfterChange(steam, steam.SetStat(name.c_str(), value), storeNow);
}

}  // namespace

ScriptOpResult ScriptOps3700::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    if (opcode == 3702) {
        SteamBridge* const bridge = StatsBridge(vm);
        vm.pushInt(bridge != nullptr && bridge->steam().StoreStats() ? 1 : 0);
        return ScriptOpResult::Continue;
    }
    if (opcode != 3700 && opcode != 3701) return ScriptOpResult::UnknownOp;
    // storeNow comes off before value, so a script pushes value first.
    const std::int32_t storeNow = vm.popInt();
    const std::int32_t value = vm.popInt();
    const std::string name = vm.popString();
    // After a failed pop the operands mean nothing, so the op ends before it touches the platform
    // and pushes no result.
    if (vm.status.Code() != 0) return ScriptOpResult::Continue;
    SteamBridge* const bridge = StatsBridge(vm);
    bool result = false;
    if (bridge != nullptr && bridge->isInitialised()) {
        result = opcode == 3700
                     ? PlatformSetAchievement(bridge->steam(), name, value == 1, storeNow)
                     : PlatformSetStat(bridge->steam(), name, value, storeNow);
    }
    vm.pushInt(result ? 1 : 0);
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
