/*
 * Creates, switches, swaps and queries OpenGL contexts through SDL, and asks GLX directly for what
 * SDL does not report. One shared layer object serves all callers, while the text of the last
 * failure is kept per thread. A window needs SDL's OpenGL flag before a pixel format is applied to
 * it. Each context that is created also triggers a call that keeps the driver libraries loaded.
 */
#include "platform/os/OsGlContextLayer.h"

#include <GL/glx.h>
#include <SDL2/SDL.h>

#include <mutex>

#include "platform/os/OsLibraries.h"

namespace mrth::os {
namespace {

class SdlLayer final : public OsGlContextLayer {
public:
    bool SetPixelFormat(GlWindowHandle window, const GlPixelFormat& format) override {
        if (!window) return Fail("no window");
        if ((SDL_GetWindowFlags(window.Sdl()) & SDL_WINDOW_OPENGL) == 0) {
            return Fail("the window was not created for OpenGL");
        }
        std::string error;
        if (!ApplyGlPixelFormat(format, error)) return Fail(error);
        return true;
    }

    // On success the new context is left current, as SDL does on creation. On failure the result
    // is null and LastError has the reason.
    GlContextHandle CreateContext(GlWindowHandle window, const GlContextRequest& request) override {
        if (!window) {
            Fail("no window");
            return nullptr;
        }
        // SDL's defaults (2.1, no profile, no flags) make it create a legacy context.
        const int major = request.major == 0 ? 2 : request.major;
        // The minor version counts only with a major one: a request of 0.3 gives 2.1, while 3.3
        // stays 3.3.
        const int minor = request.major == 0 ? 1 : request.minor;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, request.debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, request.shareWith != nullptr);
        SDL_Window* const previousWindow = SDL_GL_GetCurrentWindow();
        const SDL_GLContext previous = SDL_GL_GetCurrentContext();
        // SDL shares with whichever context is current rather than with one it is handed, so
        // shareWith has to be made current before the creation.
        if (request.shareWith != nullptr && previous != request.shareWith) {
            if (SDL_GL_MakeCurrent(window.Sdl(), request.shareWith) != 0) {
                RecordSdlError();
                return nullptr;
            }
        }
        const SDL_GLContext context = SDL_GL_CreateContext(window.Sdl());
        // Recorded before the restore below, whose own SDL calls could replace the error text.
        if (context == nullptr) RecordSdlError();
        if (context != nullptr) KeepGlDriverResident();
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (context == nullptr && previous != SDL_GL_GetCurrentContext()) {
            // Leave the caller's context current as it was.
            (void)SDL_GL_MakeCurrent(previousWindow, previous);
        }
        return context;
    }

    bool MakeCurrent(GlWindowHandle window, GlContextHandle context) override {
        // A null context releases the current one; the window is then passed as null too, whatever
        // handle the caller gave.
        if (SDL_GL_MakeCurrent(context != nullptr ? window.Sdl() : nullptr, context) != 0) {
            RecordSdlError();
            return false;
        }
        return true;
    }

    bool DeleteContext(GlContextHandle context) override {
        if (context != nullptr) SDL_GL_DeleteContext(context);
        return true;
    }

    GlContextHandle CurrentContext() override { return SDL_GL_GetCurrentContext(); }

    GlWindowHandle CurrentWindow() override { return GlWindowHandle(SDL_GL_GetCurrentWindow()); }

    // Both sizes are zero for a null window, so the caller never reads stale values.
    void GetDrawableSize(GlWindowHandle window, int& width, int& height) override {
        width = 0;
        height = 0;
        if (window) SDL_GL_GetDrawableSize(window.Sdl(), &width, &height);
    }

    bool SwapWindow(GlWindowHandle window) override {
        // SDL reports no swap failure; a swap without this window's context
        // current here would present nothing.
        if (!window || SDL_GL_GetCurrentContext() == nullptr ||
            SDL_GL_GetCurrentWindow() != window.Sdl()) {
            return Fail("no context is current on the window");
        }
        SDL_GL_SwapWindow(window.Sdl());
        // Nor does it say when the context went with the swap; GL errors
        // after the swap are the render device's to check.
        if (SDL_GL_GetCurrentContext() == nullptr) return Fail("the context was lost in the swap");
        return true;
    }

    bool SetSwapInterval(int interval) override {
        if (SDL_GL_SetSwapInterval(interval) != 0) {
            RecordSdlError();
            return false;
        }
        return true;
    }

    // These are the GLX extensions, not those of OpenGL itself. The string is empty when no GLX
    // context is current on this thread, for instance when the context came from EGL.
    std::string PlatformExtensions() override {
        Display* const display = glXGetCurrentDisplay();
        if (display == nullptr) return {};
        const char* const text = glXQueryExtensionsString(display, DefaultScreen(display));
        return text != nullptr ? text : "";
    }

    // Goes from the current context to its framebuffer config id, from there to the config, and
    // reads that config's caveat. False also covers each step that fails, so it means "not known
    // to be slow".
    bool IsCurrentVisualSlow() override {
        Display* const display = glXGetCurrentDisplay();
        const GLXContext context = glXGetCurrentContext();
        if (display == nullptr || context == nullptr) return false;
        int configId = 0;
        if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &configId) != Success) return false;
        // The id picks out the one config the context was made with; None ends the list.
        const int attributes[] = {GLX_FBCONFIG_ID, configId, None};
        int count = 0;
        GLXFBConfig* const configs =
            glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        bool slow = false;
        if (configs != nullptr && count > 0) {
            int caveat = GLX_NONE;
            if (glXGetFBConfigAttrib(display, configs[0], GLX_CONFIG_CAVEAT, &caveat) == Success) {
                slow = caveat == GLX_SLOW_CONFIG;
            }
        }
        // The array belongs to the caller of glXChooseFBConfig and is freed even when it is empty.
        if (configs != nullptr) XFree(configs);
        return slow;
    }

    // A success does not clear the text, so it is meaningful only right after a call that failed.
    std::string LastError() override { return t_lastError; }

private:
    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(std::string text) {
        t_lastError = std::move(text);
        return false;
    }
    void RecordSdlError() { t_lastError = SDL_GetError(); }

    // Per thread, so a failure on one thread does not overwrite the reason another is about to
    // read.
    static thread_local std::string t_lastError;
};

thread_local std::string SdlLayer::t_lastError;

}  // namespace

void KeepGlDriverResident() {
    // Loaded with the first context; pinned again later in case a driver
    // library arrived after it (the calls are cheap and change nothing then).
    static constexpr const char* DriverLibraries[] = {"/dri/", "libLLVM", "libgallium", "libbsd"};
    KeepLibrariesResident(DriverLibraries);
}

OsGlContextLayer& SdlGlContextLayer() {
    // Built on the first call, which the language makes safe from several threads at once.
    static SdlLayer layer;
    return layer;
}

}  // namespace mrth::os
