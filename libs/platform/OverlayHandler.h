#pragma once
// The application's answer to the platform overlay opening and closing:
// while the overlay shows, the render view is disabled and the keyboard
// focus goes to the top-level window; when it closes, the view is enabled
// again and takes the focus back.

#include "platform/SteamOverlayListener.h"

namespace mrth {

// What the handler does to the application's windows; the application
// implements it over its window and view. Main thread.
class OverlayWindowControl {
public:
    virtual ~OverlayWindowControl() = default;
    virtual void SetRenderViewEnabled(bool enabled) = 0;
    virtual void FocusTopLevelWindow() = 0;
    virtual void FocusRenderView() = 0;
};

// The handler installOverlayHandler installs; windows outlives it.
OverlayCallable MakeOverlayHandler(OverlayWindowControl& windows);

}  // namespace mrth
