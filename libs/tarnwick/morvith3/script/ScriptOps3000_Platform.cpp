// Ops 3134-3180: each pops its arguments and calls the one platform
// operation that serves it. Without platform services an op skips
// (continues, pushing nothing) or aborts, as each op is defined.

#include <array>
#include <string>

#include "platform/AppContext.h"
#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptOps3000.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {
namespace {

// Sets status 1 and pushes nothing. It serves both ways an op here can abort: no platform
// services, or values that are not ready in 3150 and 3151.
ScriptOpResult AbortPlatformOp(ScriptVM& vm) {
    vm.status.Set(1);
    return ScriptOpResult::Abort;
}

// Ops that abort without platform services; the rest skip.
bool AbortsWithoutPlatform(std::int32_t opcode) {
    // Reads as 3150 to 3168 without 3153, 3154 and 3157, plus 3177. So 3152 aborts without
    // services instead of answering 0, while 3157 drops its two ints and the script goes on.
    return (opcode >= 3150 && opcode <= 3168 && opcode != 3153 && opcode != 3154 &&
            opcode != 3157) ||
           opcode == 3177;
}

}  // namespace

// Works in two passes over the opcode: the first switch takes the arguments off the stack, the
// second makes the call. An op with arguments needs a case in both. Listed in the second alone, it
// would see zeros and empty strings and leave its real arguments on the stack.
ScriptOpResult ScriptOps3000::executePlatform(ScriptVM& vm, std::int32_t opcode) {
    AppContext* context = vm.host().appContext();
    // A missing context and a context without services are treated alike, so a non-null services
    // pointer also proves that context is non-null.
    PlatformServices* services = context != nullptr ? context->getPlatformServices() : nullptr;
    // Arguments are popped whether or not the services exist.
    std::array<std::int32_t, 4> ints{};
    std::array<std::string, 3> texts;
    auto popInts = [&](std::size_t n) {
        // The last argument pushed is popped first, so the array is filled from the back. With n =
        // 2 the first pop goes to ints[1] and the second to ints[0], which leaves ints[0] as the
        // argument the script pushed first. Testing i before the decrement lets the unsigned
        // counter stop at 0. n must not exceed the array's 4 slots.
        for (std::size_t i = n; i-- > 0;) ints[i] = vm.popInt();
    };
    auto popTexts = [&](std::size_t n) {
        // Same back-to-front fill for strings, with room for 3.
        for (std::size_t i = n; i-- > 0;) texts[i] = vm.popString();
    };
    switch (opcode) {
        case 3135:
        case 3157:
        case 3166:
        case 3167:
        case 3168:
            popInts(2);
            break;
        case 3161:
        case 3162:
        case 3164:
        case 3165:
        case 3172:
        case 3173:
        case 3174:
            popInts(1);
            break;
        case 3155:
        case 3163:
        case 3178:
        case 3180:
            popTexts(1);
            break;
        case 3170:
            // Both ints must leave the stack although the call for 3170 passes on ints[0] alone.
            popInts(2);
            popTexts(2);
            break;
        case 3171:
            popInts(3);
            popTexts(3);
            break;
        default:
            break;
    }
    // This test has to stay below the pops: a skipped 3172, for example, has already consumed its
    // int, so the script carries on with a balanced stack.
    if (services == nullptr)
        return AbortsWithoutPlatform(opcode) ? AbortPlatformOp(vm) : ScriptOpResult::Continue;
    switch (opcode) {
        case 3134:
            services->scriptOp3134();
            break;
        case 3135:
            // A first argument outside -1 to 3 makes the op do nothing, without an error. The
            // second counts as true for exactly 1, so 2 is false.
            if (ints[0] >= -1 && ints[0] <= 3) services->scriptOp3135(ints[0], ints[1] == 1);
            break;
        case 3145:
            // Goes through the context rather than the services; the null test above already
            // covers it.
            context->notifyPlatformServices();
            break;
        case 3150:
        case 3151:
            // A script can avoid this abort by asking 3152 first, which pushes 1 or 0 for the same
            // readiness test.
            if (!services->scriptValuesReady()) return AbortPlatformOp(vm);
            vm.pushInt(opcode == 3150 ? services->scriptValueA() : services->scriptValueB());
            break;
        case 3152:
            vm.pushInt(services->scriptValuesReady() ? 1 : 0);
            break;
        case 3155:
            services->scriptOp3155(texts[0]);
            break;
        case 3156:
            services->scriptOp3156();
            break;
        case 3157:
            services->scriptOp3157(ints[0], ints[1]);
            break;
        case 3158:
            vm.pushInt(services->scriptFieldA());
            break;
        case 3159:
            vm.pushInt(services->scriptFieldB());
            break;
        case 3160:
            vm.pushInt(services->scriptOp3160());
            break;
        case 3161:
            vm.pushInt(services->scriptOp3161(ints[0]));
            break;
        case 3162:
            vm.pushInt(services->scriptOp3162(ints[0]));
            break;
        case 3163:
            vm.pushInt(services->scriptOp3163(texts[0]));
            break;
        case 3164:
            vm.pushString(services->scriptOp3164(ints[0]));
            break;
        case 3165:
            vm.pushInt(services->scriptOp3165(ints[0]));
            break;
        case 3166:
            vm.pushInt(services->scriptOp3166(ints[0], ints[1]) ? 1 : 0);
            break;
        case 3167:
            vm.pushInt(services->scriptOp3167(ints[0], ints[1]) ? 1 : 0);
            break;
        case 3168:
            // Nine strings go out for one pair of ints, in the order 0 to 8, so the script finds
            // text 8 on top and pops text 0 last.
            vm.pushString(services->scriptText3168_0(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_1(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_2(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_3(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_4(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_5(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_6(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_7(ints[0], ints[1]));
            vm.pushString(services->scriptText3168_8(ints[0], ints[1]));
            break;
        case 3169:
            services->scriptOp3169();
            break;
        case 3170:
            // a and b are passed on and not used; the answer is 0 whether
            // or not the notification was shown.
            services->showNotification(texts[0], texts[1], ints[0]);
            vm.pushInt(0);
            break;
        case 3171:
            // The call takes strings before ints although the ints were popped first; both arrays
            // are already back in push order.
            vm.pushInt(
                services->scriptOp3171(texts[0], texts[1], texts[2], ints[0], ints[1], ints[2]));
            break;
        case 3172:
            services->scriptOp3172(ints[0]);
            break;
        case 3173:
            vm.pushInt(services->scriptOp3173(ints[0]));
            break;
        case 3174:
            services->scriptOp3174(ints[0]);
            break;
        case 3175:
            vm.pushInt(services->scriptOp3175());
            break;
        case 3176:
            services->scriptOp3176();
            break;
        case 3177:
            services->scriptOp3177();
            break;
        case 3178:
            services->scriptOp3178(texts[0]);
            break;
        case 3179:
            services->scriptOp3179();
            break;
        case 3180:
            services->scriptOp3180(texts[0]);
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
