/*
 * Carries window requests between threads in one mutex-guarded struct. Different kinds of request
 * add up as bits, while a repeated one overwrites its value, so only the latest reaches the
 * window. Apply takes the pending set as a copy, makes the window calls from it and stores the
 * resulting state for Read.
 */
#include "platform/WindowPlacementRecord.h"

#include "platform/AppWindow.h"
#include "platform/WindowPlacement.h"

namespace mrth {

WindowPlacementState WindowPlacementRecord::Read() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

// The edit runs with m_lock held. The mutex is not recursive, so an edit must not call Read,
// TakeRequests or another setter.
template <typename Edit>
void WindowPlacementRecord::Modify(Edit edit) {
    std::lock_guard<std::mutex> guard(m_lock);
    edit(m_state);
}

// Both sides and the bit change under one lock, so TakeRequests can't pair a new width with an old
// height. 800 x 600 followed by 1024 x 768 within one frame leaves one bit and 1024 x 768.
void WindowPlacementRecord::RequestSize(std::int32_t width, std::int32_t height) {
    Modify([&](WindowPlacementState& state) {
        state.requestedWidth = width;
        state.requestedHeight = height;
        state.requests |= RequestWindowSize;
    });
}

void WindowPlacementRecord::SetWindowFlag(bool on) {
    Modify([&](WindowPlacementState& state) {
        state.windowFlag = on;
        state.requests |= WindowFlag;
    });
}

void WindowPlacementRecord::SetTopmost(bool on) {
    Modify([&](WindowPlacementState& state) {
        state.topmost = on;
        state.requests |= RequestTopmost;
    });
}

void WindowPlacementRecord::RequestFrame(std::int32_t width, std::int32_t height) {
    Modify([&](WindowPlacementState& state) {
        state.frameWidth = width;
        state.frameHeight = height;
        state.requests |= RequestFrameSize;
    });
}

void WindowPlacementRecord::RequestMaximised() {
    Modify([](WindowPlacementState& state) { state.requests |= RequestMaximise; });
}

void WindowPlacementRecord::RequestMove(std::int32_t x, std::int32_t y) {
    Modify([&](WindowPlacementState& state) {
        state.requestedX = x;
        state.requestedY = y;
        state.requests |= RequestPosition;
    });
}

void WindowPlacementRecord::SetFullscreen(bool on) {
    Modify([&](WindowPlacementState& state) {
        state.fullscreenRequested = on;
        state.requests |= RequestFullscreen;
    });
}

// Apply has no branch for this bit or for WindowFlag. TakeRequests clears both, and their values
// stay readable through Read.
void WindowPlacementRecord::SetAntiAliasingLevel(std::int32_t level) {
    Modify([&](WindowPlacementState& state) {
        state.antiAliasingLevel = level;
        state.requests |= RequestAntiAliasing;
    });
}

WindowPlacementState WindowPlacementRecord::TakeRequests() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Copying and clearing share one lock; a request set between two separate locks would be wiped
    // unseen. Only the bits are reset, the values remain.
    WindowPlacementState pending = m_state;
    m_state.requests = 0;
    return pending;
}

void WindowPlacementRecord::Apply(AppWindow& window) {
    const WindowPlacementState pending = TakeRequests();
    // The window calls run without the lock: the logic thread never waits
    // for the desktop.
    const std::uint32_t requests = pending.requests;
    // Each bit is tested separately, so one frame can carry several requests: 0x21 sizes the
    // window and then moves it.
    if ((requests & RequestFrameSize) != 0) {
        window.SetMinimumClientSize(pending.frameWidth, pending.frameHeight);
    }
    if ((requests & RequestFullscreen) != 0)
        (void)window.setFullscreen(pending.fullscreenRequested);
    if ((requests & RequestTopmost) != 0) window.SetTopmost(pending.topmost);
    if ((requests & RequestMaximise) != 0) window.Show(ShowMaximised);
    if ((requests & RequestWindowSize) != 0) {
        (void)window.RequestClientSize(static_cast<float>(pending.requestedWidth),
                                       static_cast<float>(pending.requestedHeight));
    }
    if ((requests & RequestPosition) != 0) {
        window.SetClientPosition(pending.requestedX, pending.requestedY);
    }

    Rect monitor;
    Rect workArea;
    (void)window.DisplayAreas(monitor, workArea);
    // Report locks again and leaves the request fields alone, so a request made during the window
    // calls keeps its bit for the next Apply.
    Report(window.ClientRect(), monitor, workArea, window.IsMaximised(), window.IsFullscreen());
}

void WindowPlacementRecord::Report(const Rect& windowRect, const Rect& monitorRect,
                                   const Rect& workArea, bool maximised, bool fullscreen) {
    Modify([&](WindowPlacementState& state) {
        state.windowRect = windowRect;
        state.monitorRect = monitorRect;
        state.workArea = workArea;
        state.maximised = maximised;
        state.fullscreen = fullscreen;
    });
}

}  // namespace mrth
