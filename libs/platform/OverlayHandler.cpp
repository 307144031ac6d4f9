/*
 * Builds a callable that holds the window control by reference and, on closing, enables the render
 * view before focusing it.
 */
#include "platform/OverlayHandler.h"

namespace mrth {

OverlayCallable MakeOverlayHandler(OverlayWindowControl& windows) {
    return [&windows](bool shown) {
        if (shown) {
            windows.SetRenderViewEnabled(false);
            windows.FocusTopLevelWindow();
        } else {
            windows.SetRenderViewEnabled(true);
            windows.FocusRenderView();
        }
    };
}

}  // namespace mrth
