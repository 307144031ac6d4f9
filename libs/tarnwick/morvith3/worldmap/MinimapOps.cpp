/*
 * Runs one client-script op against the minimap: the opcode picks a case, which pops its integer
 * arguments from the VM and pushes any result back. The setters finish their pops first and then
 * ask Popped, so a failed pop leaves the minimap as it was. An opcode with no case gives UnknownOp
 * and leaves the stack alone; the others give Continue even after a failed pop, which shows only
 * in the VM's status.
 */
#include "tarnwick/morvith3/worldmap/MinimapOps.h"

#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {
namespace {

// Arguments a failed pop gave are not acted on.
bool Popped(const ScriptVM& vm) {
    return vm.status.Code() == 0;
}

}  // namespace

ScriptOpResult MinimapOps::execute(ScriptVM& vm, Minimap& minimap, std::int32_t opcode) {
    switch (opcode) {
        case 7250: {
            // Only 1 turns wheel zoom on; the other switches below take any value but 0 as on.
            const bool on = vm.popInt() == 1;
            if (Popped(vm)) minimap.setWheelZoom(on);
            break;
        }
        case 7251:
            vm.pushInt(minimap.wheelZoom() ? 1 : 0);
            break;
        case 7252: {
            const std::int32_t scale = vm.popInt();
            if (Popped(vm))
                minimap.setZoom(minimap.host().scene(), scale, minimap.host().view().level);
            break;
        }
        case 7253:
            vm.pushInt(minimap.scale());
            break;
        case 7254: {
            const std::int32_t scale = vm.popInt();
            // Stored unclamped: 9 hides the icons at every scale, since the scale stops at 8.
            if (Popped(vm)) minimap.setIconMinScale(scale);
            break;
        }
        case 7255:
            vm.pushInt(minimap.iconMinScale());
            break;
        case 7256:
            // The client's next tick renders the map again.
            minimap.setRenderedLevel(-1);
            break;
        case 7257: {
            // Each pop is its own statement because C++ leaves the order of calls within one
            // argument list open.
            const std::int32_t width = vm.popInt();
            const std::int32_t outline = vm.popInt();
            const std::int32_t fill = vm.popInt();
            const std::int32_t kind = vm.popInt();
            if (Popped(vm)) minimap.setDotStyle(kind, fill, outline, width);
            break;
        }
        case 7258:
            // The kind is popped once, before the first of the three pushes.
            for (const std::int32_t value : minimap.getDotStyle(vm.popInt())) vm.pushInt(value);
            break;
        case 7259: {
            const bool on = vm.popInt() != 0;
            const std::int32_t kind = vm.popInt();
            if (Popped(vm)) minimap.setDotVisible(kind, on);
            break;
        }
        case 7260:
            vm.pushInt(minimap.isDotVisible(vm.popInt()) ? 1 : 0);
            break;
        case 7261: {
            const bool on = vm.popInt() != 0;
            if (Popped(vm)) minimap.setShowIgnoredPlayers(on);
            break;
        }
        case 7262:
            vm.pushInt(minimap.showIgnoredPlayers() ? 1 : 0);
            break;
        case 7263: {
            const bool on = vm.popInt() != 0;
            const std::int32_t kind = vm.popInt();
            if (Popped(vm)) minimap.setDotOption(kind, on);
            break;
        }
        case 7264:
            vm.pushInt(minimap.getDotOption(vm.popInt()) ? 1 : 0);
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
