/*
 * Presents the application window as a drawing surface, owns the cursors shown over it and tracks
 * its minimised and maximised state. A cursor change takes two steps: SetPendingCursor stores the
 * handle under the mutex and posts a refresh event, and HandleEvent answers that event by calling
 * ApplyPendingCursor, which shows the cursor and frees the old ones. Input is scaled where needed
 * and handed to the router.
 */
#include "platform/Window.h"

#include <string>

#include "platform/AppWindow.h"
#include "platform/InputRouter.h"
#include "platform/WindowInputRouter.h"

namespace mrth {

std::shared_ptr<Window> Window::Create(AppWindow& parent, InputRouter* input) {
    // The object must live in a shared_ptr, because UpdateSurfaceInfo takes a reference through
    // weak_from_this. The cast gives null for a null input or another kind of router, and events
    // for the router then count as not handled.
    return std::make_shared<Window>(Passkey{}, parent, dynamic_cast<WindowInputRouter*>(input));
}

Window::Window(Passkey, AppWindow& parent, WindowInputRouter* router)
    : m_parent(parent), m_router(router) {
    // Counted like the window's own start, so the cursors stay valid for
    // as long as the view lives.
    std::string error;
    m_videoStarted = os::StartVideo(error);
    if (m_videoStarted) m_defaultCursor = os::CreateArrowCursor();
    m_currentCursor = m_defaultCursor;
    StoreClientRect();
}

Window::~Window() {
    {
        std::lock_guard<std::mutex> guard(m_cursorMutex);
        // The pending, current and default handles may be the same cursor, so the comparisons see
        // to it that a shared one is not freed twice.
        if (m_pendingCursor != m_defaultCursor && m_pendingCursor != m_currentCursor) {
            os::FreeCursor(m_pendingCursor);
        }
        if (m_currentCursor != m_defaultCursor) os::FreeCursor(m_currentCursor);
        for (os::CursorHandle cursor : m_discardedCursors) os::FreeCursor(cursor);
        m_discardedCursors.clear();
        // Freeing the cursor on show puts the host's own back.
        os::FreeCursor(m_defaultCursor);
        m_pendingCursor = m_currentCursor = m_defaultCursor = nullptr;
    }
    // Comes after the cursors are freed, and only to balance a start that succeeded.
    if (m_videoStarted) os::StopVideo();
}

os::NativeWindow Window::NativeHandle() const {
    return m_parent.NativeHandle();
}

bool Window::UpdateSurfaceInfo(SurfaceInfo& info) {
    int width = 0;
    int height = 0;
    m_parent.GetDrawableSize(width, height);
    // Without a drawable size the last stored client size stands in; anything still negative
    // becomes 0.
    if (width <= 0 || height <= 0) {
        width = m_clientRect.width;
        height = m_clientRect.height;
    }
    const auto w = static_cast<std::uint32_t>(width > 0 ? width : 0);
    const auto h = static_cast<std::uint32_t>(height > 0 ? height : 0);
    // False tells the caller that nothing changed; a different window counts as a change even at
    // the same size.
    if (info.width == w && info.height == h && info.window.get() == this) return false;
    info.width = w;
    info.height = h;
    info.window = weak_from_this().lock();
    return true;
}

void Window::ResetCursor() {
    SetPendingCursor(m_defaultCursor);
}

// Takes over the handle: it is freed here later, so the caller must not free it. The default
// cursor is exempt and lives until the destructor.
void Window::SetPendingCursor(os::CursorHandle cursor) {
    {
        std::lock_guard<std::mutex> guard(m_cursorMutex);
        // A pending cursor never shown is replaced; it is freed on the main
        // thread with the next one shown.
        if (m_pendingCursor != nullptr && m_pendingCursor != m_defaultCursor &&
            m_pendingCursor != cursor) {
            m_discardedCursors.push_back(m_pendingCursor);
        }
        m_pendingCursor = cursor;
    }
    (void)os::PostCursorRefresh(m_parent.NativeId());
}

void Window::ApplyPendingCursor() {
    std::lock_guard<std::mutex> guard(m_cursorMutex);
    if (m_pendingCursor != nullptr) {
        // The new shape is shown before the old one is freed, as freeing the cursor on show would
        // bring back the host's own.
        os::ShowCursorShape(m_pendingCursor);
        if (m_currentCursor != m_defaultCursor && m_currentCursor != m_pendingCursor) {
            os::FreeCursor(m_currentCursor);
        }
        m_currentCursor = m_pendingCursor;
        m_pendingCursor = nullptr;
    } else {
        // With nothing pending, a refresh shows the current cursor again.
        os::ShowCursorShape(m_currentCursor);
    }
    for (os::CursorHandle cursor : m_discardedCursors) os::FreeCursor(cursor);
    m_discardedCursors.clear();
}

// Appends to sizes and leaves it alone when the display bounds are unknown. A 1920 by 1080 display
// adds 1920x1080, 2560x1440 and 960x540.
void Window::fullscreenSizes(std::vector<SurfaceSize>& sizes) const {
    Rect bounds;
    if (!m_parent.DisplayBounds(bounds)) return;
    const std::int32_t w = bounds.width;
    const std::int32_t h = bounds.height;
    sizes.push_back({w, h});
    sizes.push_back({w * 4 / 3, h * 4 / 3});
    sizes.push_back({w / 2, h / 2});
}

void Window::StoreClientRect() {
    const float width = m_parent.ClientWidth();
    const float height = m_parent.ClientHeight();
    // A size below one pixel is ignored, so the last usable rectangle survives.
    if (width >= 1.0f && height >= 1.0f) {
        m_clientRect =
            Rect(0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    }
}

bool Window::HandleEvent(const os::WindowEvent& event) {
    using Kind = os::WindowEventKind;
    switch (event.kind) {
        case Kind::Minimised:
            m_minimised = true;
            m_minimisedNotRestored = true;
            m_maximised = false;
            break;
        case Kind::Maximised:
            StoreClientRect();
            // A window can go from minimised straight to maximised without a Restored event, so
            // the minimised state is cleared here too.
            if (m_minimisedNotRestored) m_minimised = false;
            m_minimisedNotRestored = false;
            m_maximised = true;
            break;
        case Kind::Restored:
            StoreClientRect();
            // Restored undoes one state at a time, the maximised one first.
            if (m_maximised) {
                m_maximised = false;
            } else if (m_minimisedNotRestored) {
                m_minimised = false;
                m_minimisedNotRestored = false;
            }
            break;
        case Kind::SizeChanged:
            StoreClientRect();
            break;
        case Kind::CursorRefresh:
            ApplyPendingCursor();
            // The refresh is the window's own message and does not reach the router.
            return true;
        case Kind::FingerDown:
        case Kind::FingerMove:
        case Kind::FingerUp: {
            // The host gives touches across the window as 0..1.
            os::WindowEvent scaled = event;
            scaled.touchX = event.touchX * m_parent.ClientWidth();
            scaled.touchY = event.touchY * m_parent.ClientHeight();
            return m_router != nullptr && m_router->onMessage(scaled);
        }
        default:
            break;
    }
    // Window state events get here as well, after the state above is updated, so the router sees
    // them too.
    return m_router != nullptr && m_router->onMessage(event);
}

}  // namespace mrth
