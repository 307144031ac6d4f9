/*
 * Delivers the host's window events to the windows they belong to and works out each window's
 * layout. The host calls one static handler, which finds the target in a list of live windows.
 * That window updates its own state, shows mouse events to the hooks and offers most events to its
 * view. The layout step sizes the view and raises the changed flag. The list has no lock, so
 * registering, removing and dispatching must stay on one thread.
 */
#include <algorithm>
#include <vector>

#include "platform/AppWindow.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/WindowInputRouter.h"

namespace mrth {
namespace {

// Window message numbers the hook lists carry.
constexpr std::uint32_t MouseMoveMessage = 0x0200;
constexpr std::uint32_t LeftDownMessage = 0x0201;
constexpr std::uint32_t LeftDoubleClickMessage = 0x0203;
constexpr std::uint32_t RightDownMessage = 0x0204;
constexpr std::uint32_t RightDoubleClickMessage = 0x0206;
constexpr std::uint32_t MiddleDownMessage = 0x0207;
constexpr std::uint32_t MiddleDoubleClickMessage = 0x0209;

// Main thread only, like the windows themselves.
std::vector<AppWindow*>& LiveWindows() {
    static std::vector<AppWindow*> windows;
    return windows;
}

}  // namespace

// One handler serves the whole list, so it is installed only when the list was empty. Registration
// order matters: the front window receives the events that carry no window id.
void AppWindow::Register(AppWindow* window) {
    std::vector<AppWindow*>& windows = LiveWindows();
    if (windows.empty()) os::SetWindowEventHandler(&AppWindow::Dispatch, nullptr);
    windows.push_back(window);
}

void AppWindow::Unregister(AppWindow* window) {
    std::vector<AppWindow*>& windows = LiveWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    if (windows.empty()) os::SetWindowEventHandler(nullptr, nullptr);
}

void AppWindow::Dispatch(const os::WindowEvent& event, void*) {
    const std::vector<AppWindow*>& windows = LiveWindows();
    if (windows.empty()) return;
    // Events of no window (pads) belong to the first window.
    if (event.windowId == 0) {
        windows.front()->HandleEvent(event);
        return;
    }
    for (AppWindow* window : windows) {
        if (window->NativeId() == event.windowId) {
            // The loop must end here: if handling the event registers or unregisters a window, the
            // list changes and this loop's iterators are no longer valid.
            window->HandleEvent(event);
            return;
        }
    }
}

void AppWindow::HandleEvent(const os::WindowEvent& event) {
    using Kind = os::WindowEventKind;
    if (event.kind == Kind::Exposed || event.kind == Kind::Shown ||
        event.kind == Kind::SizeChanged || event.kind == Kind::Maximised ||
        event.kind == Kind::Restored) {
        ++m_pictureLosses;
    }
    // Close and Moved end inside the switch and never reach the view. The other kinds go on to it
    // below, once the window's own state is up to date.
    switch (event.kind) {
        case Kind::Close:
            RunClose();
            return;
        case Kind::Moved:
            m_windowChanged.store(1);
            TrackNormalRect();
            return;
        case Kind::Minimised:
        case Kind::Hidden:
            // No frame can be shown: the logic thread stops drawing.
            m_surfaceState.SetSuspended(true);
            break;
        case Kind::Shown:
            m_surfaceState.SetSuspended(false);
            break;
        case Kind::SizeChanged:
        case Kind::Maximised:
        case Kind::Restored:
            // A bare size change does not prove that the window can be seen, so it leaves a
            // suspension in place.
            if (event.kind != Kind::SizeChanged) m_surfaceState.SetSuspended(false);
            // While minimised, or with an empty client area, the window keeps its last layout
            // instead of shrinking the view to nothing.
            if (m_window && !m_window->State().minimised) {
                const os::HostRect client = m_window->ClientRect();
                if (client.width > 0 && client.height > 0) layoutView();
            }
            TrackNormalRect();
            break;
        case Kind::FocusGained:
        case Kind::FocusLost:
            m_surfaceState.SetFocused(event.kind == Kind::FocusGained);
            break;
        case Kind::MouseMove:
        case Kind::MouseDown:
        case Kind::MouseUp:
            onHookMouse(event);
            break;
        default:
            break;
    }
    const bool consumed = m_view && m_view->HandleEvent(event);
    // What the view leaves of Alt+F4 closes the window, as the desktop's
    // default handling does.
    if (!consumed && event.kind == Kind::KeyDown && event.virtualKey == VirtualKeyF4 &&
        event.altHeld) {
        RunClose();
    }
}

void AppWindow::onHookMouse(const os::WindowEvent& event) {
    // The cast yields null both when the application has no input router and when the router is of
    // another type; no hook is called then.
    auto* router = dynamic_cast<WindowInputRouter*>(m_owner.GetInput());
    if (router == nullptr || !m_window) return;
    // The right and bottom edges count as inside.
    const os::HostRect client = m_window->ClientRect();
    if (event.x < 0 || event.y < 0 || event.x > client.width || event.y > client.height) return;

    if (event.kind == os::WindowEventKind::MouseMove) {
        router->HookMove(event.x, event.y, MouseMoveMessage, 0);
        return;
    }
    // Button releases are not hooked.
    if (event.kind != os::WindowEventKind::MouseDown) return;
    // Only a count of exactly 2 is a double click; a press counted as 3 goes out as a plain press
    // again.
    const bool doubleClick = event.clicks == 2;
    std::uint32_t message = 0;
    switch (event.button) {
        case os::MouseButton::Left:
            message = doubleClick ? LeftDoubleClickMessage : LeftDownMessage;
            break;
        case os::MouseButton::Right:
            message = doubleClick ? RightDoubleClickMessage : RightDownMessage;
            break;
        case os::MouseButton::Middle:
            message = doubleClick ? MiddleDoubleClickMessage : MiddleDownMessage;
            break;
        default:
            return;
    }
    router->HookButton(event.x, event.y, message, 0);
}

void AppWindow::layoutView() {
    if (!m_window) return;
    const os::HostRect client = m_window->ClientRect();
    const std::int32_t width = client.width;
    const std::int32_t height = client.height;
    std::int32_t contentWidth = width;
    std::int32_t contentHeight = height;
    std::int32_t horizontal = 0;
    if (m_view) {
        // No scroll bars on this host: a minimum content size only makes the
        // content larger than the client area.
        if (m_params.minimumContentWidth >= 0 && m_params.minimumContentHeight >= 0) {
            // Each axis takes the larger value: a minimum of 1024 x 600 in a client area of 800 x
            // 700 gives 1024 x 700. A negative minimum on either axis switches off both.
            contentWidth = std::max(width, m_params.minimumContentWidth);
            contentHeight = std::max(height, m_params.minimumContentHeight);
        }
        const SurfaceSize fixed = m_view->FixedContentSize();
        // A fixed size replaces the result above, except in fullscreen or when either of its sides
        // is zero.
        if (!m_fullscreen && fixed.width != 0 && fixed.height != 0) {
            contentWidth = fixed.width;
            contentHeight = fixed.height;
            // Centred when narrower than the client area.
            if (fixed.width < width) horizontal = contentWidth / 2 - width / 2;
        }
        m_view->SetLayoutRect(Rect(-horizontal, 0, contentWidth, contentHeight));
    }
    m_clientWidth = static_cast<float>(width);
    m_clientHeight = static_cast<float>(height);
    m_contentWidth = contentWidth;
    m_contentHeight = contentHeight;
    // Raised after the sizes are stored, so whoever takes the flag finds the new values.
    m_windowChanged.store(1);
}

}  // namespace mrth
