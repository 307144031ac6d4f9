#pragma once
// The render surface: the view of the application's window that OpenGL
// draws to and that receives the keyboard, mouse and touch input. On this
// host it is the AppWindow's own client area, not a window of its own.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Rect.h"
#include "platform/os/OsVideo.h"
#include "platform/os/OsWindow.h"
#include "platform/os/OsWindowEvents.h"

namespace mrth {

class AppWindow;
class InputRouter;
class Window;
class WindowInputRouter;

// What a render context knows of its surface.
struct SurfaceInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<Window> window;
};

struct SurfaceSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const SurfaceSize&, const SurfaceSize&) = default;
};

class Window : public std::enable_shared_from_this<Window> {
    struct Passkey {};

public:
    // The view of parent, made on the main thread. input is the
    // application's GetInput(); the view's events go to it when it is a
    // WindowInputRouter. The parent outlives the view's use.
    static std::shared_ptr<Window> Create(AppWindow& parent, InputRouter* input);
    Window(Passkey, AppWindow& parent, WindowInputRouter* router);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    AppWindow& Parent() const { return m_parent; }
    WindowInputRouter* Router() const { return m_router; }
    // The host window render contexts are made on (the parent's).
    os::NativeWindow NativeHandle() const;
    os::GlWindowHandle GlWindow() const { return os::GlWindowHandle(NativeHandle()); }

    // Writes the drawable size (the last non-empty client size while the
    // window has none) and this view into info. False when info already
    // held both.
    bool UpdateSurfaceInfo(SurfaceInfo& info);

    // Any thread. The cursor shows once the main thread handles the posted
    // refresh. The view owns the cursors it is given.
    void ResetCursor();
    void SetPendingCursor(os::CursorHandle cursor);

    // Appends the size of the display the window is on, that size times 4/3
    // and half of it.
    void fullscreenSizes(std::vector<SurfaceSize>& sizes) const;

    float Scale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    SurfaceSize RequestedSize() const { return m_requestedSize; }
    void SetRequestedSize(SurfaceSize size) { m_requestedSize = size; }
    // A size the view keeps, centred, while the window is not fullscreen;
    // 0 is none.
    SurfaceSize FixedContentSize() const { return m_fixedContentSize; }
    void SetFixedContentSize(SurfaceSize size) { m_fixedContentSize = size; }

    bool IsMinimised() const { return m_minimised; }
    bool IsMaximised() const { return m_maximised; }
    // The last non-empty client rectangle.
    Rect ClientRect() const { return m_clientRect; }
    // Where the view lies in the client area (set by the window's layout).
    Rect LayoutRect() const { return m_layoutRect; }
    void SetLayoutRect(const Rect& rect) { m_layoutRect = rect; }

    // The view's share of a window event, main thread; true when consumed.
    bool HandleEvent(const os::WindowEvent& event);

private:
    void ApplyPendingCursor();
    void StoreClientRect();

    AppWindow& m_parent;
    WindowInputRouter* m_router = nullptr;
    bool m_videoStarted = false;
    bool m_minimised = false;
    bool m_minimisedNotRestored = false;
    bool m_maximised = false;
    float m_scale = 1.0f;
    SurfaceSize m_requestedSize;
    SurfaceSize m_fixedContentSize;
    std::mutex m_cursorMutex;
    os::CursorHandle m_pendingCursor = nullptr;
    os::CursorHandle m_currentCursor = nullptr;
    os::CursorHandle m_defaultCursor = nullptr;
    std::vector<os::CursorHandle> m_discardedCursors;
    Rect m_clientRect;
    Rect m_layoutRect;
};

}  // namespace mrth
