#pragma once
// The window requests of the game client and what the window is now. The
// logic thread writes a request by setting its value and its bit; each frame
// the main thread applies the requests that are pending to the window,
// clears their bits and writes back the window's rectangle, its display
// and its state. Both sides copy the record under its lock.

#include <cstdint>
#include <mutex>

#include "core/Rect.h"

namespace mrth {

class AppWindow;

struct WindowPlacementState {
    // Bits of the requests not applied yet.
    std::uint32_t requests = 0;
    // RequestWindowSize: the client size wanted.
    std::int32_t requestedWidth = 0;
    std::int32_t requestedHeight = 0;
    // WindowFlag: kept for the client; the host window has no such setting.
    bool windowFlag = false;
    // RequestTopmost.
    bool topmost = false;
    // RequestFrameSize: the smallest client size.
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    // RequestPosition: the client area's top-left corner.
    std::int32_t requestedX = 0;
    std::int32_t requestedY = 0;
    // RequestFullscreen.
    bool fullscreenRequested = false;
    // RequestAntiAliasing: kept for the renderer, which applies it when it
    // makes its targets.
    std::int32_t antiAliasingLevel = 0;

    // Written back by the main thread, desktop pixels.
    Rect windowRect;   // the client area
    Rect monitorRect;  // the display the window is on
    Rect workArea;     // the part of it left for windows
    bool maximised = false;
    bool fullscreen = false;
};

class WindowPlacementRecord {
public:
    static constexpr std::uint32_t RequestWindowSize = 0x01;
    static constexpr std::uint32_t WindowFlag = 0x02;
    static constexpr std::uint32_t RequestTopmost = 0x04;
    static constexpr std::uint32_t RequestFrameSize = 0x08;
    static constexpr std::uint32_t RequestMaximise = 0x10;
    static constexpr std::uint32_t RequestPosition = 0x20;
    static constexpr std::uint32_t RequestFullscreen = 0x40;
    static constexpr std::uint32_t RequestAntiAliasing = 0x80;

    // Any thread: a copy of the whole record.
    WindowPlacementState Read() const;

    // Logic thread: each sets its value and its bit.
    void RequestSize(std::int32_t width, std::int32_t height);
    void SetWindowFlag(bool on);
    void SetTopmost(bool on);
    void RequestFrame(std::int32_t width, std::int32_t height);
    void RequestMaximised();
    void RequestMove(std::int32_t x, std::int32_t y);
    void SetFullscreen(bool on);
    void SetAntiAliasingLevel(std::int32_t level);

    // Main thread, once a frame: the pending requests go to the window,
    // then Report with what it is.
    void Apply(AppWindow& window);
    // The record with the requests that were pending, which are cleared.
    WindowPlacementState TakeRequests();
    // What the window is now.
    void Report(const Rect& windowRect, const Rect& monitorRect, const Rect& workArea,
                bool maximised, bool fullscreen);

private:
    template <typename Edit>
    void Modify(Edit edit);

    mutable std::mutex m_lock;
    WindowPlacementState m_state;
};

}  // namespace mrth
