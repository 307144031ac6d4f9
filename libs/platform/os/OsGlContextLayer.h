#pragma once
// GL contexts on the host: creation, make-current, deletion, buffer swaps,
// the swap interval and the platform's extension string. The render device
// makes every context through this interface; tests hand it a fake.
//
// Contexts belong to no thread, but one context is current on at most one
// thread at a time. The caller serialises creation, deletion and
// make-current (the render device holds one mutex around them).

#include <string>

#include "platform/os/OsGlWindow.h"

namespace mrth::os {

// The platform's context object (an SDL GL context over GLX); null is none.
using GlContextHandle = void*;

struct GlContextRequest {
    // 0.0 asks for the platform's default (legacy) context; from 3.2 on the
    // driver's default profile, the core profile, applies.
    int major = 0;
    int minor = 0;
    bool debug = false;
    // Share objects with this context. It is made current on the calling
    // thread for the creation, so it must not be current on another thread.
    GlContextHandle shareWith = nullptr;
};

class OsGlContextLayer {
public:
    virtual ~OsGlContextLayer() = default;

    // Readies the window for contexts of this format; false when the window
    // is missing or was not made for OpenGL.
    [[nodiscard]] virtual bool SetPixelFormat(GlWindowHandle window,
                                              const GlPixelFormat& format) = 0;
    // A new context, current on the calling thread; null when the driver
    // refuses the request (the previous context stays current).
    [[nodiscard]] virtual GlContextHandle CreateContext(GlWindowHandle window,
                                                        const GlContextRequest& request) = 0;
    // Makes context current on window for the calling thread; a null context
    // releases the current one.
    [[nodiscard]] virtual bool MakeCurrent(GlWindowHandle window, GlContextHandle context) = 0;
    // Deletes a context; one still current on another thread goes when released.
    [[nodiscard]] virtual bool DeleteContext(GlContextHandle context) = 0;
    virtual GlContextHandle CurrentContext() = 0;
    virtual GlWindowHandle CurrentWindow() = 0;
    // The window's drawable size in pixels (0 x 0 without a window).
    virtual void GetDrawableSize(GlWindowHandle window, int& width, int& height) = 0;
    // Presents the back buffer of window, whose context is current here.
    [[nodiscard]] virtual bool SwapWindow(GlWindowHandle window) = 0;
    // 0 immediate, n every n-th vertical blank, -1 late swaps tear.
    [[nodiscard]] virtual bool SetSwapInterval(int interval) = 0;
    // The platform extension string (GLX's) of the current context's display;
    // empty without a current context.
    virtual std::string PlatformExtensions() = 0;
    // True when the current context's visual is marked slow (software).
    virtual bool IsCurrentVisualSlow() = 0;
    // Text of the last failure on this thread.
    virtual std::string LastError() = 0;
};

// The host's layer: SDL2 GL contexts over GLX on X11.
// Keeps the GL driver's libraries (and what they loaded) resident until the
// process ends. Mesa unloads its driver when the display closes at exit,
// while state its compiler allocated through those libraries is still held;
// made resident, that teardown never runs and the state stays reachable.
// Called for every context made through SDL.
void KeepGlDriverResident();

OsGlContextLayer& SdlGlContextLayer();

}  // namespace mrth::os
