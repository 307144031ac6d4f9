/*
 * Script opcodes for the connection check and platform sign-in take their arguments from the VM
 * stack and act through the window services. Starting a sign-in also starts a repeating timer that
 * drives it, so scripts only read the state with 5632. Operands are popped before the platform is
 * tested, which keeps the stack the same whether or not a platform exists.
 */
#include "tarnwick/morvith3/script/ScriptOps5600.h"

#include <string>

#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

std::int32_t ScriptOps5600::providerCode(std::string_view provider) {
    if (provider == "steam") return 10;
    if (provider == "morvith") return 9;
    if (provider == "google") return 4;
    if (provider == "apple") return 8;
    return -1;
}

std::int32_t ScriptOps5600::signInMode(std::string_view action) {
    if (action == "create") return 1;
    if (action == "link") return 2;
    return 0;
}

ScriptOpResult ScriptOps5600::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptWindowServices& window = vm.host().windowServices();
    PlatformServices* const platform = window.platformServices();
    switch (opcode) {
        case 5630:
            window.setConnectionCheckCountdown(ConnectionCheckWaitCycles);
            break;
        case 5631: {
            // The script pushes provider first and action second, so they come off in reverse.
            const std::string action = vm.popString();
            const std::string provider = vm.popString();
            if (platform == nullptr) break;
            platform->beginSignIn(signInMode(action), providerCode(provider));
            // The poll looks the services up each time: they may be made
            // again while it runs.
            ScriptWindowServices* const services = &window;
            // The callback keeps a raw pointer to the window services, so these must outlive the
            // timer. It yields true only while the state is below SignInStateTokenReady, and false
            // once the platform is gone.
            window.timers().Add(
                [services] {
                    PlatformServices* const current = services->platformServices();
                    if (current == nullptr) return false;
                    current->updateSignIn();
                    return current->getSignInState() < SignInStateTokenReady;
                },
                SignInPollMs, SignInPollTimerId);
            break;
        }
        case 5632:
            // Without a platform the script still gets a value, 0.
            vm.pushInt(platform != nullptr ? platform->getSignInState() : 0);
            break;
        case 5633: {
            const std::string path = vm.popString();
            const std::string provider = vm.popString();
            if (platform != nullptr)
                (void)platform->openMembershipPage(providerCode(provider), path);
            break;
        }
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
