/*
 * Carries one frame at a time from clear, through drawing with the toolkit, to finish, which
 * passes it to the presenter and binds the toolkit to the next back frame. The size setters only
 * store values: a new canvas size takes effect at the next clear, a new frame size at the next
 * finish.
 */
#include "tarnwick/morvith3/scene/WorldRenderer3D.h"

#include <algorithm>

#include "tarnwick/morvith3/scene/FramePresenter.h"

namespace mrth::tarnwick {

WorldRenderer3D::WorldRenderer3D(FramePresenter& presenter, std::int32_t canvasWidth,
                                 std::int32_t canvasHeight, std::int32_t frameWidth,
                                 std::int32_t frameHeight)
    : m_presenter(&presenter),
      m_toolkit(presenter.backFrame().pixels, presenter.backFrame().canvasWidth,
                presenter.backFrame().canvasHeight),
      m_canvasWidth(std::max(canvasWidth, 1)),
      m_canvasHeight(std::max(canvasHeight, 1)),
      m_frameWidth(frameWidth),
      m_frameHeight(frameHeight) {}

void WorldRenderer3D::setFrameSize(std::int32_t width, std::int32_t height) {
    m_frameWidth = width;
    m_frameHeight = height;
}

void WorldRenderer3D::setCanvasSize(std::int32_t width, std::int32_t height) {
    m_canvasWidth = std::max(width, 1);
    m_canvasHeight = std::max(height, 1);
}

void WorldRenderer3D::clear() {
    SoftwareFrame& frame = m_presenter->backFrame();
    const auto pixels =
        static_cast<std::size_t>(m_canvasWidth) * static_cast<std::size_t>(m_canvasHeight);
    // Reallocated only when the canvas size changed.
    if (frame.canvasWidth != m_canvasWidth || frame.canvasHeight != m_canvasHeight ||
        frame.pixels.size() != pixels) {
        frame.canvasWidth = m_canvasWidth;
        frame.canvasHeight = m_canvasHeight;
        frame.pixels = SharedArray<std::uint32_t>::Make(pixels);
    }
    m_toolkit.Init(frame.pixels, frame.canvasWidth, frame.canvasHeight);
    m_toolkit.BeginFrame();
    m_toolkit.Clear();
}

void WorldRenderer3D::finish(std::int32_t, std::int32_t) {
    SoftwareFrame& frame = m_presenter->backFrame();
    // The canvas fills the frame's area of the window; without a frame
    // size it shows at its own.
    const bool sized = m_frameWidth > 0 && m_frameHeight > 0;
    frame.setDisplayArea(m_horizontalOffset, 0, sized ? m_frameWidth : frame.canvasWidth,
                         sized ? m_frameHeight : frame.canvasHeight);
    frame.setViewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
    // fetch_add returns the old count, so the first frame is number 1. All frame fields are set
    // before endFrame hands the frame over.
    frame.frameNumber = m_framesFinished.fetch_add(1, std::memory_order_acq_rel) + 1;
    (void)m_presenter->endFrame();
    // The finished frame now belongs to the main thread.
    SoftwareFrame& next = m_presenter->backFrame();
    // The next frame may still have an older canvas size, hence its own dimensions; clear brings
    // it up to date.
    m_toolkit.Init(next.pixels, next.canvasWidth, next.canvasHeight);
}

}  // namespace mrth::tarnwick
