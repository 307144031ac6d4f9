#pragma once
// The game client's renderer of the frame: it keeps the sizes the frame is
// laid out with, the viewport and the zooms, binds the 2D toolkit to the
// frame being drawn, clears it and hands it to the main thread through the
// frame presenter. The scene drawing joins it with its library. Logic
// thread only.

#include <atomic>
#include <cstdint>

#include "core/Rect.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace mrth::tarnwick {

class FramePresenter;

class WorldRenderer3D {
public:
    // presenter outlives the renderer.
    WorldRenderer3D(FramePresenter& presenter, std::int32_t canvasWidth, std::int32_t canvasHeight,
                    std::int32_t frameWidth, std::int32_t frameHeight);
    WorldRenderer3D(const WorldRenderer3D&) = delete;
    WorldRenderer3D& operator=(const WorldRenderer3D&) = delete;

    // The frame being drawn, at the canvas size, becomes the toolkit's
    // raster, and the toolkit clears it (all 0, transparent black).
    void clear();
    // Hands the frame to the main thread and waits for the next one to
    // draw (the presenter's barrier); the toolkit then draws into that one.
    // The region arguments name a dirty area; (0, 0) is the whole frame,
    // which is what is sent.
    void finish(std::int32_t regionX, std::int32_t regionY);

    // Draws into the frame being drawn, never into the one being shown.
    PixToolkit& pixToolkit() { return m_toolkit; }

    // What the pacing of the frame loop works with; 0 while drawing is
    // suspended.
    std::int32_t framePacing() const { return m_framePacing; }
    void setFramePacing(std::int32_t value) { m_framePacing = value; }
    float canvasZoom() const { return m_canvasZoom; }
    void setCanvasZoom(float zoom) { m_canvasZoom = zoom; }
    float uiZoom() const { return m_uiZoom; }
    void setUiZoom(float zoom) { m_uiZoom = zoom; }

    void setFrameSize(std::int32_t width, std::int32_t height);
    void setCanvasSize(std::int32_t width, std::int32_t height);
    void setHorizontalOffset(std::int32_t pixels) { m_horizontalOffset = pixels; }
    void setViewport(const Rect& viewport) { m_viewport = viewport; }
    void setUiQuality(std::int32_t quality) { m_uiQuality = quality; }

    std::int32_t frameWidth() const { return m_frameWidth; }
    std::int32_t frameHeight() const { return m_frameHeight; }
    std::int32_t canvasWidth() const { return m_canvasWidth; }
    std::int32_t canvasHeight() const { return m_canvasHeight; }
    std::int32_t horizontalOffset() const { return m_horizontalOffset; }
    const Rect& viewport() const { return m_viewport; }
    std::int32_t uiQuality() const { return m_uiQuality; }
    // Frames finished so far; any thread.
    std::uint64_t framesFinished() const {
        return m_framesFinished.load(std::memory_order_acquire);
    }

private:
    FramePresenter* m_presenter;
    SoftwarePixToolkit m_toolkit;
    std::int32_t m_framePacing = 0;
    float m_canvasZoom = 1.0f;
    float m_uiZoom = 1.0f;
    std::int32_t m_canvasWidth;
    std::int32_t m_canvasHeight;
    std::int32_t m_frameWidth;
    std::int32_t m_frameHeight;
    std::int32_t m_horizontalOffset = 0;
    Rect m_viewport;
    std::int32_t m_uiQuality = 0;
    std::atomic<std::uint64_t> m_framesFinished{0};
};

}  // namespace mrth::tarnwick
