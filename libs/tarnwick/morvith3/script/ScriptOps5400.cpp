/*
 * Reads and sets the camera's angles and focus height through the window services, keeping no
 * state of its own.
 */
#include "tarnwick/morvith3/script/ScriptOps5400.h"

#include <algorithm>

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

ScriptOpResult ScriptOps5400::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptWindowServices& window = vm.host().windowServices();
    switch (opcode) {
        case 5504: {
            const std::int32_t yaw = vm.popInt();
            const std::int32_t pitch = vm.popInt();
            // Both arguments are popped before this test, so a locked camera ignores the request
            // without leaving them on the stack.
            if (!window.cameraLocked()) window.setCameraAngles(pitch, yaw);
            break;
        }
        case 5505:
            vm.pushInt(window.cameraPitch());
            break;
        case 5506:
            vm.pushInt(window.cameraYaw());
            break;
        case 5530:
            // A negative height is passed on as 0.
            window.setCameraFocusHeight(std::max(vm.popInt(), 0));
            break;
        case 5531:
            vm.pushInt(window.cameraFocusHeight());
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
