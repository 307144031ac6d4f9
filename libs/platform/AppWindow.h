#pragma once
// The application's one top-level window: an OpenGL window on the host,
// made, pumped and closed on the main thread. It keeps its placement, goes
// fullscreen and back, runs the resize and close handlers, and hands the
// input events to its view (Window) and the mouse events to the hook lists.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Rect.h"
#include "platform/CallbackList.h"
#include "platform/MainSurfaceState.h"
#include "platform/MenuItem.h"
#include "platform/WindowParams.h"
#include "platform/WindowPlacement.h"
#include "platform/os/OsWindow.h"
#include "platform/os/OsWindowEvents.h"

namespace mrth {

class Application;
class Window;

// Title of a window made without a saved placement.
constexpr const char* DefaultWindowTitle = "QuarnelApp";

class AppWindow {
public:
    using ResizeHandler = std::function<bool(float width, float height)>;
    using CloseHandler = std::function<bool()>;
    using ResizeHandlers = CallbackList<bool(float width, float height)>;
    using CloseHandlers = CallbackList<bool()>;

    // Main thread. Starts the video subsystem (counted per window) and makes
    // the window, hidden when it comes from a saved placement and shown
    // otherwise. Without a window IsCreated() is false and CreationError()
    // says why; the object is still usable and does nothing.
    AppWindow(Application& owner, const WindowParams& params);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    Application& Owner() const { return m_owner; }
    bool IsCreated() const { return m_created; }
    const std::string& CreationError() const { return m_creationError; }
    const WindowParams& Params() const { return m_params; }
    // The host window; null without a window.
    os::NativeWindow NativeHandle() const;
    // The same window as render contexts take it.
    os::GlWindowHandle GlWindow() const { return os::GlWindowHandle(NativeHandle()); }
    std::uint32_t NativeId() const;

    // Handlers are registered by address and owned by their registrants.
    // The window's own resize handler, registered first, sizes the client
    // area. A close handler returns true when it takes the close over.
    ResizeHandlers& ResizeHandlerList() { return m_resizeHandlers; }
    CloseHandlers& CloseHandlerList() { return m_closeHandlers; }

    // Stores the size (rounded half away from zero into the parameters)
    // and offers it to the resize handlers; true when one took it.
    bool RequestClientSize(float width, float height);
    // Offers the close to the handlers; true when one took it.
    bool runCloseHandlers();

    // Fullscreen on the window's display, or back to the rectangle it had
    // before. Entering drops the built menu; leaving rebuilds it from the
    // tree when the menu-bar flag is set and the tree is not empty. Always
    // true.
    bool setFullscreen(bool on);

    // The menu tree the application fills, and the menu built from it (null
    // when none). See MenuItem.h for why this host shows no bar.
    MenuItem& MenuTree() { return m_menuTree; }
    const HostMenu* MenuBar() const { return m_menuBar.get(); }
    void SetMenuBarFlag(bool on) { m_menuBarFlag = on; }
    // The host's menu command: on the main thread, the action of the tree's
    // leaf with the id; false when there is none.
    bool runMenuCommand(std::int32_t commandId);
    bool IsFullscreen() const { return m_fullscreen; }
    // The fullscreen state of the saved placement.
    bool SavedFullscreen() const { return m_savedFullscreen; }

    float ClientWidth() const { return m_clientWidth; }
    float ClientHeight() const { return m_clientHeight; }
    std::int32_t ContentWidth() const { return m_contentWidth; }
    std::int32_t ContentHeight() const { return m_contentHeight; }
    // Set by moves and layouts; the frame update takes it.
    bool TakeWindowChanged() { return m_windowChanged.exchange(0) != 0; }
    bool IsClosing() const { return m_closing; }

    std::shared_ptr<Window> View() const { return m_view; }
    void SetView(std::shared_ptr<Window> view);

    void SetTitle(const std::string& title);
    std::string Title() const;
    // The show command Show uses at start-up: ShowDefault, or the saved one.
    std::int32_t ShowState() const { return m_showState; }
    void SetShowState(std::int32_t command) { m_showState = command; }
    // ShowHidden hides, ShowMinimised and ShowMaximised show so, anything
    // else shows the window (restoring it from minimised or maximised for
    // ShowNormal).
    void Show(std::int32_t command);
    bool HasInputFocus() const;
    // Gives the window (and so its view) the keyboard focus.
    void TakeInputFocus();
    void GetDrawableSize(int& width, int& height) const;
    // Whether frames can be shown (not while minimised or hidden) and the
    // drawable size the frame update publishes; the logic thread reads it.
    MainSurfaceState& SurfaceState() { return m_surfaceState; }
    // Counts the times the desktop may have lost what the window showed
    // (exposed, shown, resized, restored): a renderer that kept the last
    // picture on the screen draws it again after a change. Main thread.
    std::uint64_t PictureLosses() const { return m_pictureLosses; }
    // The client area in desktop pixels, as it is now.
    Rect ClientRect() const;
    void SetClientPosition(std::int32_t x, std::int32_t y);
    // The smallest client size the user can drag the window to.
    void SetMinimumClientSize(std::int32_t width, std::int32_t height);
    void SetTopmost(bool on);
    void SetResizable(bool on);
    bool IsMaximised() const;
    // Bounds of the display the window is on; false when unknown.
    [[nodiscard]] bool DisplayBounds(Rect& bounds) const;
    // The same display's bounds and the part of it left for windows.
    [[nodiscard]] bool DisplayAreas(Rect& bounds, Rect& usable) const;
    // The refresh rate of that display in hertz; 0 when unknown.
    std::int32_t DisplayRefreshHz() const;

    // The placement to save: show command, the normal rectangle with its
    // frame (the last one shown neither minimised, maximised nor
    // fullscreen) and the fullscreen state.
    SavedPlacement GetPlacement() const;
    // The window with its frame as it is now.
    Rect OuterRect() const;

    // Sizes the view to the client area (or its fixed content size) and
    // marks the window changed.
    void layoutView();

    // One event of this window, main thread.
    void HandleEvent(const os::WindowEvent& event);

private:
    // The live windows, to which the host's window events are dispatched.
    static void Register(AppWindow* window);
    static void Unregister(AppWindow* window);
    static void Dispatch(const os::WindowEvent& event, void* context);

    void CreateNativeWindow();
    void RunClose();
    void onHookMouse(const os::WindowEvent& event);
    void TrackNormalRect();
    void ApplyPlacedFrame();
    Rect ClientToOuter(const Rect& client) const;

    Application& m_owner;
    WindowParams m_params;
    ResizeHandlers m_resizeHandlers;
    CloseHandlers m_closeHandlers;
    ResizeHandler m_ownResizeHandler;
    std::shared_ptr<Window> m_view;
    MenuItem m_menuTree;
    std::unique_ptr<HostMenu> m_menuBar;
    // Whether leaving fullscreen rebuilds the menu.
    bool m_menuBarFlag = true;
    float m_clientWidth = 0.0f;
    float m_clientHeight = 0.0f;
    std::int32_t m_contentWidth = 0;
    std::int32_t m_contentHeight = 0;
    bool m_fullscreen = false;
    bool m_savedFullscreen = false;
    bool m_created = false;
    bool m_closing = false;
    bool m_videoStarted = false;
    std::atomic<int> m_windowChanged{0};
    std::uint64_t m_pictureLosses = 0;
    MainSurfaceState m_surfaceState;
    std::unique_ptr<os::OsWindow> m_window;
    std::string m_creationError;
    // Client rectangle before fullscreen, put back after it.
    Rect m_savedRect;
    // The last client rectangle shown in the normal state.
    Rect m_normalRect;
    // A saved outer rectangle placed before the frame size was known.
    std::optional<Rect> m_placedOuter;
    std::int32_t m_showState = ShowDefault;
};

}  // namespace mrth
