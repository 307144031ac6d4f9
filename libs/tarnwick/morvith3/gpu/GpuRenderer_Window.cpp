// The window side of the frame step: what the window is goes to the logic
// thread in the presenting record, and what the logic thread asked of it
// comes back in the record it filled.
#include <algorithm>
#include <cmath>

#include "hal/render/RenderDevice.h"
#include "platform/AppWindow.h"
#include "platform/Application.h"
#include "platform/WindowPlacement.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {
namespace {

std::int32_t RoundedSize(float value) {
    return static_cast<std::int32_t>(std::lround(value));
}

}  // namespace

std::int32_t GpuRenderer::SampleCountFor(std::int32_t exponent, std::int32_t maxSamples) {
    const std::int32_t limit = std::max(maxSamples, 1);
    if (exponent <= 0) return 1;
    // Past the limit's own exponent the count is the limit (and 1 << 31
    // never forms).
    if (exponent >= 30) return limit;
    return std::min(std::int32_t{1} << exponent, limit);
}

void GpuRenderer::CaptureWindowPlacement() {
    WindowState& state = m_presenting->window;
    AppWindow* const window = m_application.GetWindow();
    if (window == nullptr) return;
    const SavedPlacement placement = window->GetPlacement();
    // Minimised: the frame it comes back to. The desktop's frame has no
    // invisible borders here, so the frame is the window with its borders
    // (the client area where the desktop has not told them).
    state.frame = placement.showCommand == ShowMinimised ? placement.outer : window->OuterRect();
    state.client =
        Rect(0, 0, RoundedSize(window->ClientWidth()), RoundedSize(window->ClientHeight()));
    state.maximised = placement.showCommand == ShowMaximised ? 1 : 0;
    state.fullscreen = window->IsFullscreen() ? 1 : 0;
    state.monitors.clear();
    CollectMonitorRects(state.monitors);
}

void GpuRenderer::PredictWindowState(const WindowRequests& requests, WindowState& state) {
    const std::uint32_t flags = requests.flags;
    const bool toFullscreen = (flags & WindowRequests::Fullscreen) != 0 && requests.fullscreen;
    if ((flags & WindowRequests::Size) != 0) {
        state.frame.width += requests.requestedWidth - state.client.width;
        state.frame.height += requests.requestedHeight - state.client.height;
    }
    if ((flags & WindowRequests::Position) != 0) {
        state.frame.x = requests.requestedX;
        state.frame.y = requests.requestedY;
    }
    // Without monitors the fullscreen rectangle is unknown: kept.
    if (toFullscreen) {
        if (const Rect* monitor = state.monitorUnder(state.frame)) state.frame = *monitor;
    }
    if ((flags & WindowRequests::Size) != 0) {
        state.client.width = requests.requestedWidth;
        state.client.height = requests.requestedHeight;
    }
    if (toFullscreen) {
        if (const Rect* monitor = state.monitorUnder(state.frame)) {
            state.client.width = monitor->width;
            state.client.height = monitor->height;
        }
    }
    if ((flags & WindowRequests::Fullscreen) != 0) state.fullscreen = requests.fullscreen;
}

void GpuRenderer::ApplyWindowRequests() {
    WindowRequests& requests = m_presenting->requests;
    const std::uint32_t flags = requests.flags;
    AppWindow* const window = flags != 0 ? m_application.GetWindow() : nullptr;
    if (window != nullptr) {
        if ((flags & WindowRequests::MinimumSize) != 0) {
            window->SetMinimumClientSize(requests.minimumWidth, requests.minimumHeight);
            const std::int32_t width = RoundedSize(window->ClientWidth());
            const std::int32_t height = RoundedSize(window->ClientHeight());
            if (width < requests.minimumWidth || height < requests.minimumHeight) {
                (void)window->RequestClientSize(
                    static_cast<float>(std::max(width, requests.minimumWidth)),
                    static_cast<float>(std::max(height, requests.minimumHeight)));
            }
        }
        if ((flags & WindowRequests::Size) != 0) {
            (void)window->RequestClientSize(static_cast<float>(requests.requestedWidth),
                                            static_cast<float>(requests.requestedHeight));
            // The logic thread's next frame lays out for the size asked
            // for, not for the one the window's resize event would publish
            // only later.
            int width = 0;
            int height = 0;
            window->GetDrawableSize(width, height);
            window->SurfaceState().PublishDrawableSize(width, height);
        }
        if ((flags & WindowRequests::Position) != 0) {
            // The request places the frame; the window is placed by its
            // client area, inside the borders.
            const Rect client = window->ClientRect();
            const Rect outer = window->OuterRect();
            window->SetClientPosition(requests.requestedX + (client.x - outer.x),
                                      requests.requestedY + (client.y - outer.y));
        }
        if ((flags & WindowRequests::Resizable) != 0 && requests.resizable != 0) {
            window->SetResizable(true);
        }
        if ((flags & WindowRequests::Topmost) != 0) window->SetTopmost(requests.topmost != 0);
        if ((flags & WindowRequests::Fullscreen) != 0) {
            if (m_fullscreenSwitch) {
                m_fullscreenSwitch(requests.fullscreen != 0);
            } else {
                (void)window->setFullscreen(requests.fullscreen != 0);
            }
        }
    }
    if ((flags & WindowRequests::Samples) != 0) {
        const render::RenderDevice* const device = render::GetRenderDevice();
        const std::int32_t maxSamples = device != nullptr ? device->Caps().maxSamples : 1;
        m_sampleCount = SampleCountFor(requests.sampleExponent, maxSamples);
    }
    m_multisample = m_sampleCount > 1;
    requests.flags = 0;
}

}  // namespace mrth::tarnwick
