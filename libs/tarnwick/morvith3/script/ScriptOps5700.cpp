/*
 * Script opcodes here read and change the game view's zoom, scale and limits, the UI zoom and the
 * side panels. View settings are changed by copying the whole field set, altering a few members
 * and writing it back, so the members an opcode does not name survive. Script integers are
 * narrowed to 16 bits on the way in, and results that are not positive are replaced by defaults.
 */
#include "tarnwick/morvith3/script/ScriptOps5700.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int16_t DefaultZoom = 256;
constexpr std::int16_t DefaultScaleSmall = 256;
constexpr std::int16_t DefaultScaleLarge = 320;
constexpr std::int16_t Unlimited = 32767;
constexpr std::int32_t SidePanelOpen = 6231;

// Keeps the low 16 bits and reads them as signed, so large inputs wrap: 65536 becomes 0 and 40000
// becomes -25536.
std::int16_t cut16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// The sign is tested after the cut, not before. 65536 is positive but cuts to 0, so it gives the
// fallback.
std::int16_t positiveOr(std::int32_t value, std::int16_t fallback) {
    const std::int16_t cut = cut16(value);
    return cut > 0 ? cut : fallback;
}

// Truncated toward zero, as the view measures in whole UI pixels.
std::int32_t inUiUnits(std::int32_t value, float zoom) {
    return static_cast<std::int32_t>(static_cast<float>(value) / zoom);
}

// A minimum that is not positive becomes 1, and such a maximum becomes Unlimited. A positive
// maximum is raised to its minimum, so min never exceeds max: 300 and 200 give 300 and 300, while
// 300 and 0 give 300 and 32767. Each minimum must be stored before its maximum is compared with
// it.
void setViewLimits(ScriptViewFields& view, std::int32_t zoomMin, std::int32_t zoomMax,
                   std::int32_t aspectMin, std::int32_t aspectMax) {
    view.zoomMin = positiveOr(zoomMin, 1);
    const std::int16_t maxCut = cut16(zoomMax);
    view.zoomMax = maxCut > 0 ? std::max(maxCut, view.zoomMin) : Unlimited;
    view.aspectMin = positiveOr(aspectMin, 1);
    const std::int16_t aspectCut = cut16(aspectMax);
    view.aspectMax = aspectCut > 0 ? std::max(aspectCut, view.aspectMin) : Unlimited;
}

}  // namespace

// An input of 256 gives 2^8 = 256. At 2048 the power is 32768, which cuts to a negative value and
// so falls back to DefaultZoom, as does -2048, whose 0.5 truncates to 0.
std::int16_t ScriptOps5700::zoomFromScript(std::int32_t value) {
    const double zoom = std::exp2(static_cast<double>(value) / 256.0 + 7.0);
    // Saturated first: a large value has no int form.
    constexpr double Largest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    const std::int32_t whole = zoom >= Largest ? std::numeric_limits<std::int32_t>::max()
                                               : static_cast<std::int32_t>(zoom);
    return positiveOr(whole, DefaultZoom);
}

// Not an exact inverse, because both directions truncate: 1 becomes zoom 128, which reads back as
// 0. A zoom that is not positive has no logarithm and also reads as 0.
std::int32_t ScriptOps5700::zoomToScript(std::int16_t zoom) {
    if (zoom <= 0) return 0;
    return static_cast<std::int32_t>((std::log2(static_cast<double>(zoom)) - 7.0) * 256.0);
}

ScriptOpResult ScriptOps5700::execute(ScriptVM& vm, std::int32_t opcode, bool) {
    ScriptWindowServices& window = vm.host().windowServices();
    switch (opcode) {
        case 6200: {
            const std::int32_t large = vm.popInt();
            const std::int32_t small = vm.popInt();
            ScriptViewFields view = window.viewFields();
            view.zoomSmall = zoomFromScript(small);
            view.zoomLarge = zoomFromScript(large);
            window.setViewFields(view);
            break;
        }
        case 6201: {
            const std::int32_t large = vm.popInt();
            const std::int32_t small = vm.popInt();
            ScriptViewFields view = window.viewFields();
            view.scaleSmall = positiveOr(small, DefaultScaleSmall);
            view.scaleLarge = positiveOr(large, DefaultScaleLarge);
            window.setViewFields(view);
            break;
        }
        case 6202: {
            const std::int32_t aspectMax = vm.popInt();
            const std::int32_t aspectMin = vm.popInt();
            const std::int32_t zoomMax = vm.popInt();
            const std::int32_t zoomMin = vm.popInt();
            ScriptViewFields view = window.viewFields();
            setViewLimits(view, zoomMin, zoomMax, aspectMin, aspectMax);
            window.setViewFields(view);
            break;
        }
        case 6203: {
            std::int32_t width = -1;
            std::int32_t height = -1;
            // A failed measure may have written one of the two, so both are set back to -1.
            if (!window.measureGameView(width, height)) width = height = -1;
            vm.pushInt(width);
            vm.pushInt(height);
            break;
        }
        case 6204: {
            const ScriptViewFields view = window.viewFields();
            vm.pushInt(view.scaleSmall);
            vm.pushInt(view.scaleLarge);
            break;
        }
        case 6205: {
            const ScriptViewFields view = window.viewFields();
            vm.pushInt(zoomToScript(view.zoomSmall));
            vm.pushInt(zoomToScript(view.zoomLarge));
            break;
        }
        case 6210:
            // The script gives a percentage, so 150 means 1.5. The zoom is stored before the root
            // interface is resized, so that the resize can use the new value.
            window.setUiZoom(static_cast<float>(vm.popInt()) * 0.01f);
            window.resizeRootInterface();
            window.updateWindowMode();
            break;
        case 6211:
            // Rounded rather than cast, since the float product can land just under the whole
            // percentage.
            vm.pushInt(static_cast<std::int32_t>(std::lround(window.uiZoom() * 100.0f)));
            break;
        case 6212:
            window.setUiZoom(window.defaultUiZoom());
            window.resizeRootInterface();
            break;
        case 6213: {
            const std::int32_t quality = vm.popInt();
            ClientPreferences* const preferences = vm.host().gameServices().clientPreferences();
            // Values outside 0 to 2 are popped and ignored.
            if (preferences != nullptr && quality >= 0 && quality <= 2)
                (void)preferences->uiQuality().set(quality, Notify::Yes);
            break;
        }
        case 6220:
        case 6221:
        case 6222:
        case 6223: {
            const ScriptRect rect = window.gameViewRect();
            const float zoom = window.uiZoom();
            const std::int32_t x = inUiUnits(rect.x, zoom);
            const std::int32_t y = inUiUnits(rect.y, zoom);
            if (opcode == 6220) vm.pushInt(x);
            if (opcode == 6221) vm.pushInt(y);
            // Position and size are truncated separately and then added. With zoom 1.5, x 10 and
            // width 100 this gives 6 + 66 = 72, where dividing 110 at once would give 73.
            if (opcode == 6222) vm.pushInt(inUiUnits(rect.width, zoom) + x);
            if (opcode == 6223) vm.pushInt(inUiUnits(rect.height, zoom) + y);
            break;
        }
        case 6230:
            (void)vm.popInt();
            break;
        case SidePanelOpen: {
            const std::int32_t width = vm.popInt();
            const std::int32_t panel = vm.popInt();
            // The panel fills the low 32 bits and the width the high 32. Going through uint32
            // stops a negative panel from sign-extending over the width.
            window.queueSidePanelOpen(std::uint64_t{static_cast<std::uint32_t>(panel)} |
                                      std::uint64_t{static_cast<std::uint32_t>(width)} << 32);
            break;
        }
        case 6232:
            window.queueSidePanelClose(vm.popInt());
            break;
        default:
            return ScriptOpResult::UnknownOp;
    }
    return ScriptOpResult::Continue;
}

}  // namespace mrth::tarnwick
