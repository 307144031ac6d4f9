/*
 * Owns one host window and keeps its client size, normal rectangle, fullscreen flag and menu bar
 * in step with it. The constructor starts video and creates the window; a failure leaves a reason
 * in m_creationError and m_window null, which the other methods allow for. Size requests are
 * bounded, offered to the resize handlers, one of which resizes the host window, and then replaced
 * by the size the host reports. A saved placement is an outer rectangle, so it is used as the
 * client area at creation and corrected for the frame at the first showing.
 */
#include "platform/AppWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/WindowSizeLimits.h"
#include "platform/os/OsVideo.h"

namespace mrth {
namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Values outside the int32 range are
// clamped, since casting them is undefined. The comparisons are negated so that NaN, which fails
// every comparison, becomes the minimum. They are done in double, which holds both limits exactly
// where float does not.
std::int32_t RoundHalfAway(float value) {
    const double rounded = std::round(static_cast<double>(value));
    if (!(rounded > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (!(rounded < std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

os::HostRect ToHost(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

Rect FromHost(const os::HostRect& rect) {
    return Rect(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

AppWindow::AppWindow(Application& owner, const WindowParams& params)
    : m_owner(owner), m_params(params) {
    // The window's own answer to a resize request. It reports the request as taken even when the
    // size already matches, and calls the host only for a real difference.
    m_ownResizeHandler = [this](float width, float height) {
        if (!m_window) return false;
        const int w = BoundWindowClientWidth(RoundHalfAway(width));
        const int h = BoundWindowClientHeight(RoundHalfAway(height));
        const os::HostRect client = m_window->ClientRect();
        if (client.width != w || client.height != h) m_window->SetClientSize(w, h);
        return true;
    };
    if (!os::StartVideo(m_creationError)) {
        m_creationError = "Cannot start the video subsystem: " + m_creationError;
    } else {
        m_videoStarted = true;
        // Registration follows the video start, not the window: an object whose window could not
        // be created stays registered until its destructor, which tests the same m_videoStarted
        // flag.
        Register(this);
        CreateNativeWindow();
    }
    // The list is given the member's address, so the destructor must remove that same address
    // before the member goes.
    m_resizeHandlers.Add(&m_ownResizeHandler);
}

AppWindow::~AppWindow() {
    m_closing = true;
    m_resizeHandlers.Remove(&m_ownResizeHandler);
    // Teardown runs from the inside out: the view, then the host window, then the video subsystem
    // the window was made under.
    m_view.reset();
    m_window.reset();
    if (m_videoStarted) {
        Unregister(this);
        os::StopVideo();
    }
}

void AppWindow::CreateNativeWindow() {
    Rect client(0, 0, m_params.clientWidth, m_params.clientHeight);
    std::string title = DefaultWindowTitle;
    bool visible = true;
    if (m_params.hasSavedPlacement) {
        title = m_params.title;
        // A window with a saved placement stays hidden until someone calls Show, even when the
        // placement cannot be read and the default size is used.
        visible = false;
        SavedPlacement saved;
        if (ReadSavedPlacement(m_params.savedPlacement, saved)) {
            m_showState = saved.showCommand;
            m_savedFullscreen = saved.hasFullscreen && saved.fullscreen;
            const std::vector<os::DisplayArea> displays = os::ListDisplays();
            // The frame is unknown until the desktop has shown the window,
            // so the outer rectangle stands for the client area until then.
            client = FitToDisplays(saved.outer, displays);
            m_placedOuter = client;
        }
    }
    // A negative value in either minimum switches both off. The minimum is applied before the
    // bounds, so the bounds have the last word.
    if (m_params.minimumTrackWidth >= 0 && m_params.minimumTrackHeight >= 0) {
        client.width = std::max(client.width, m_params.minimumTrackWidth);
        client.height = std::max(client.height, m_params.minimumTrackHeight);
    }
    client.width = BoundWindowClientWidth(client.width);
    client.height = BoundWindowClientHeight(client.height);
    // The enlarged size must be carried over, or ApplyPlacedFrame would later work from the
    // smaller saved one.
    if (m_placedOuter) m_placedOuter = client;

    m_window = os::OsWindow::Create(title, ToHost(client), m_creationError);
    if (!m_window) {
        m_creationError = "Cannot create the window: " + m_creationError;
        return;
    }
    if (m_params.minimumTrackWidth >= 0 && m_params.minimumTrackHeight >= 0) {
        m_window->SetMinimumSize(m_params.minimumTrackWidth, m_params.minimumTrackHeight);
    }
    // The host may not grant the requested size, so the cached sizes and the normal rectangle
    // start from what it reports.
    const os::HostRect actual = m_window->ClientRect();
    m_clientWidth = static_cast<float>(actual.width);
    m_clientHeight = static_cast<float>(actual.height);
    m_contentWidth = actual.width;
    m_contentHeight = actual.height;
    m_normalRect = FromHost(actual);
    m_created = true;
    layoutView();
    if (visible) Show(ShowNormal);
}

os::NativeWindow AppWindow::NativeHandle() const {
    return m_window ? m_window->Native() : nullptr;
}

std::uint32_t AppWindow::NativeId() const {
    return m_window ? m_window->Id() : 0;
}

bool AppWindow::RequestClientSize(float width, float height) {
    const std::int32_t boundWidth = BoundWindowClientWidth(RoundHalfAway(width));
    const std::int32_t boundHeight = BoundWindowClientHeight(RoundHalfAway(height));
    // The bounded request is stored before the handlers run, so a handler that reads the size sees
    // the new one. Without a host window these values stay.
    m_params.clientWidth = boundWidth;
    m_params.clientHeight = boundHeight;
    m_clientWidth = static_cast<float>(boundWidth);
    m_clientHeight = static_cast<float>(boundHeight);
    const bool taken =
        m_resizeHandlers.Fire(static_cast<float>(boundWidth), static_cast<float>(boundHeight));
    if (m_window) {
        // What the host made of it, which is what everyone reads from here.
        const os::HostRect actual = m_window->ClientRect();
        m_params.clientWidth = actual.width;
        m_params.clientHeight = actual.height;
        m_clientWidth = static_cast<float>(actual.width);
        m_clientHeight = static_cast<float>(actual.height);
    }
    return taken;
}

bool AppWindow::runCloseHandlers() {
    return m_closeHandlers.Fire();
}

void AppWindow::RunClose() {
    // A close taken by a handler leaves the window and the running state untouched.
    if (runCloseHandlers()) return;
    // No one took the close: the window goes away and, with it, the program.
    // The host window itself lives on until destruction, since render
    // contexts may still be made on it.
    m_closing = true;
    if (m_window) m_window->Hide();
    m_owner.SetRunning(false);
}

bool AppWindow::setFullscreen(bool on) {
    if (!m_window) return true;
    // Acts only on a change of state; a repeated request to go fullscreen would otherwise
    // overwrite m_savedRect with the fullscreen rectangle.
    if (on && !m_fullscreen) {
        m_fullscreen = true;
        m_menuBar.reset();
        // Must be read before the switch: this is the rectangle put back on leaving.
        m_savedRect = FromHost(m_window->ClientRect());
        (void)m_window->SetFullscreenDesktop(true);
    } else if (!on && m_fullscreen) {
        m_fullscreen = false;
        (void)m_window->SetFullscreenDesktop(false);
        m_window->SetClientRect(ToHost(m_savedRect));
        if (m_menuBarFlag) {
            m_menuBar.reset();
            // The bar was dropped on entering fullscreen, so it is built anew from the menu tree,
            // with command numbering restarted at its base. An empty tree leaves no bar.
            std::int32_t counter = MenuCommandIdBase;
            if (!m_menuTree.isEmpty()) m_menuBar = buildMenu(m_menuTree, nullptr, counter);
        }
    }
    return true;
}

bool AppWindow::runMenuCommand(std::int32_t commandId) {
    bool handled = false;
    // The lambda writes to a local by reference, which relies on this call not returning before
    // the lambda has run. The lookup is done on the main thread too. An item without an action
    // still counts as handled.
    m_owner.RunOnMainThreadAndWait([this, commandId, &handled](Application&) {
        MenuItem* const item = m_menuTree.find(commandId);
        if (item == nullptr) return;
        if (item->action) item->action();
        handled = true;
    });
    return handled;
}

void AppWindow::SetView(std::shared_ptr<Window> view) {
    m_view = std::move(view);
    layoutView();
}

void AppWindow::SetTitle(const std::string& title) {
    if (m_window) m_window->SetTitle(title);
}

std::string AppWindow::Title() const {
    return m_window ? m_window->Title() : std::string();
}

void AppWindow::Show(std::int32_t command) {
    if (!m_window) return;
    // Hiding returns before ApplyPlacedFrame, so a pending placement waits for a real showing.
    if (command == ShowHidden) {
        m_window->Hide();
        return;
    }
    m_window->Show();
    if (command == ShowMinimised) {
        m_window->Minimise();
    } else if (command == ShowMaximised) {
        m_window->Maximise();
    } else if (command == ShowNormal) {
        const os::WindowStateFlags state = m_window->State();
        // Restore is kept for a minimised or maximised window; one in its normal state needs only
        // the Show above.
        if (state.minimised || state.maximised) m_window->Restore();
    }
    ApplyPlacedFrame();
}

bool AppWindow::HasInputFocus() const {
    return m_window && m_window->State().inputFocus;
}

void AppWindow::TakeInputFocus() {
    if (m_window) m_window->TakeInputFocus();
}

void AppWindow::GetDrawableSize(int& width, int& height) const {
    width = 0;
    height = 0;
    if (m_window) m_window->GetDrawableSize(width, height);
}

Rect AppWindow::ClientRect() const {
    return m_window ? FromHost(m_window->ClientRect()) : Rect();
}

void AppWindow::SetClientPosition(std::int32_t x, std::int32_t y) {
    if (m_window) m_window->SetClientPosition(x, y);
}

void AppWindow::SetMinimumClientSize(std::int32_t width, std::int32_t height) {
    // The host enlarges a smaller window to its minimum: bounded alike.
    if (m_window)
        m_window->SetMinimumSize(BoundWindowClientWidth(width), BoundWindowClientHeight(height));
}

void AppWindow::SetTopmost(bool on) {
    if (m_window) m_window->SetAlwaysOnTop(on);
}

void AppWindow::SetResizable(bool on) {
    if (m_window) m_window->SetResizable(on);
}

bool AppWindow::IsMaximised() const {
    return m_window && m_window->State().maximised;
}

bool AppWindow::DisplayBounds(Rect& bounds) const {
    Rect usable;
    return DisplayAreas(bounds, usable);
}

bool AppWindow::DisplayAreas(Rect& bounds, Rect& usable) const {
    if (!m_window) return false;
    const int index = m_window->DisplayIndex();
    const std::vector<os::DisplayArea> displays = os::ListDisplays();
    // The index and the list come from separate calls and may disagree, so the index is checked.
    // On failure both outputs keep their old values.
    if (index < 0 || static_cast<std::size_t>(index) >= displays.size()) return false;
    const os::DisplayArea& display = displays[static_cast<std::size_t>(index)];
    bounds = FromHost(display.bounds);
    usable = FromHost(display.usable);
    return true;
}

std::int32_t AppWindow::DisplayRefreshHz() const {
    return m_window ? os::DisplayRefreshHz(m_window->DisplayIndex()) : 0;
}

// Adds the frame around a client rectangle. With borders of 8 left, right and below and 31 above,
// client (100, 100, 800, 600) becomes (92, 69, 816, 639). When the borders are unknown, the client
// rectangle is returned unchanged.
Rect AppWindow::ClientToOuter(const Rect& client) const {
    os::FrameBorders borders;
    if (!m_window || !m_window->GetBorders(borders)) return client;
    return Rect(client.x - borders.left, client.y - borders.top,
                client.width + borders.left + borders.right,
                client.height + borders.top + borders.bottom);
}

SavedPlacement AppWindow::GetPlacement() const {
    SavedPlacement placement;
    placement.hasFullscreen = true;
    placement.fullscreen = m_fullscreen;
    // The normal rectangle is saved, not the current one, so a maximised or fullscreen window
    // keeps the size to return to.
    placement.outer = ClientToOuter(m_normalRect);
    if (m_window) {
        const os::WindowStateFlags state = m_window->State();
        if (state.minimised) {
            placement.showCommand = ShowMinimised;
        } else if (state.maximised) {
            placement.showCommand = ShowMaximised;
        }
    }
    return placement;
}

Rect AppWindow::OuterRect() const {
    return m_window ? ClientToOuter(FromHost(m_window->ClientRect())) : Rect();
}

void AppWindow::TrackNormalRect() {
    if (!m_window) return;
    const os::WindowStateFlags state = m_window->State();
    // Both the host's state and our own flag are tested, so a rectangle read while either says
    // fullscreen never replaces the normal one.
    if (state.minimised || state.maximised || state.fullscreen || m_fullscreen) return;
    const Rect client = FromHost(m_window->ClientRect());
    if (client.width > 0 && client.height > 0) m_normalRect = client;
}

void AppWindow::ApplyPlacedFrame() {
    // Once shown the desktop has told the frame, or never will (no window
    // manager): one try.
    if (!m_placedOuter || !m_window) return;
    const Rect outer = *m_placedOuter;
    m_placedOuter.reset();
    os::FrameBorders borders;
    if (!m_window->GetBorders(borders)) return;
    // Borders of zero on all sides count as no frame, and the window stays as created.
    if (borders.top == 0 && borders.left == 0 && borders.bottom == 0 && borders.right == 0) return;
    const os::WindowStateFlags state = m_window->State();
    if (state.minimised || state.maximised || state.fullscreen) return;
    // The reverse of ClientToOuter: with the same borders, outer (92, 69, 816, 639) gives client
    // (100, 100, 800, 600). A rectangle smaller than its frame still gets one pixel each way.
    const Rect client(outer.x + borders.left, outer.y + borders.top,
                      std::max(outer.width - borders.left - borders.right, 1),
                      std::max(outer.height - borders.top - borders.bottom, 1));
    m_window->SetClientRect(ToHost(client));
}

}  // namespace mrth
