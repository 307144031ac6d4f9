/*
 * Works out how many logical pixels the canvas has for a display area, zoom and game view, keeps
 * the bound frame in step, and maps points between window and canvas. Changes of display size,
 * zoom or game view meet in UpdateCanvasSize(), the one place that sets canvas size and scale;
 * both mappings then read those sizes. SetDisplaySize() passes the result to the bound frame at
 * once, whereas a new zoom or game view reaches a frame at the next BindFrame() or
 * SetDisplaySize(). EndFrame() swaps frames through the hand-over and binds the one it gets back.
 */
#include "tarnwick/morvith3/pix/CanvasViewport.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "tarnwick/morvith3/pix/FrameHandOver.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"

namespace mrth::tarnwick {
namespace {

// Out of range (or NaN) values saturate instead of being undefined.
std::int32_t ToInt32(double value) {
    // NaN needs its own test first: it fails both comparisons below and would reach the cast.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// Halves away from zero.
std::int32_t RoundAway(float value) {
    // The cast in ToInt32() cuts towards zero, so half is added away from zero first: 2.5 becomes
    // 3.0 and gives 3, -2.5 gives -3.
    return ToInt32(value >= 0.0f ? static_cast<double>(value) + 0.5
                                 : static_cast<double>(value) - 0.5);
}

std::int32_t Down(float value) {
    return ToInt32(std::floor(static_cast<double>(value)));
}

// (a * b + c / 2) / c in whole numbers: b scaled by a / c, to the nearest.
std::int32_t ScaleNearest(std::int32_t a, std::int32_t b, std::int32_t c) {
    // The product is taken in 64 bits, as two 32-bit sizes can overflow 32. With a = 3, b = 5, c =
    // 4 it is (15 + 2) / 4 = 4, for 3.75. c must not be 0.
    const std::int64_t value = (std::int64_t{a} * b + c / 2) / c;
    return ToInt32(static_cast<double>(value));
}

}  // namespace

CanvasViewport::CanvasViewport(std::int32_t windowWidth, std::int32_t windowHeight,
                               std::int32_t minimumWidth, std::int32_t minimumHeight,
                               FrameHandOver* handOver)
    : m_windowWidth(windowWidth),
      m_windowHeight(windowHeight),
      m_minimumWidth(minimumWidth),
      m_minimumHeight(minimumHeight),
      m_handOver(handOver) {
    // Needs the minimum size already stored, since UpdateCanvasSize() reads it.
    SetDisplaySize(minimumWidth, minimumHeight);
}

void CanvasViewport::SetDisplaySize(std::int32_t width, std::int32_t height) {
    // Every ratio below divides by the display size.
    m_displayWidth = width > 0 ? width : 1;
    m_displayHeight = height > 0 ? height : 1;
    m_gameView = Rect(0, 0, m_displayWidth, m_displayHeight);
    UpdateCanvasSize();
    if (m_frame == nullptr && m_handOver != nullptr) m_frame = &m_handOver->BackFrame();
    if (m_frame == nullptr) return;
    m_frame->setViewport(m_originX, m_originY, m_displayWidth, m_displayHeight);
    m_frame->setBounds(m_originX, m_originY, m_canvasWidth, m_canvasHeight);
    m_frame->setDisplaySize(m_displayWidth, m_displayHeight);
    // Read after setBounds(), which may have given the frame new pixels.
    m_raster = m_frame->pixels;
}

void CanvasViewport::EndFrame() {
    if (m_handOver == nullptr) return;
    BindFrame(m_handOver->EndFrame());
}

void CanvasViewport::BindFrame(SoftwareFrame& frame) {
    m_frame = &frame;
    frame.setBounds(m_originX, m_originY, m_canvasWidth, m_canvasHeight);
    frame.setDisplaySize(m_displayWidth, m_displayHeight);
    frame.setUiVisible(m_uiVisible != 0);
    frame.setUiScalingMode(m_uiScaling);
    frame.setSky(m_useSkyColour != 0, m_skyColour);
    frame.setFog(m_fogIntensity, m_fogStart);
    m_raster = frame.pixels;
}

void CanvasViewport::SetZoom(float zoom) {
    // Written as a negated test so that NaN lands here too; UpdateCanvasSize() divides by the
    // zoom.
    if (!(zoom > MinZoom)) {
        m_zoom = MinZoom;
    } else if (zoom >= MaxZoom) {
        m_zoom = MaxZoom;
    } else {
        m_zoom = zoom;
    }
    UpdateCanvasSize();
}

void CanvasViewport::SetGameViewRect(const Rect& rect) {
    // Width and height are divisors in UpdateCanvasSize().
    if (rect.width <= 0 || rect.height <= 0) return;
    m_gameView = rect;
    UpdateCanvasSize();
}

void CanvasViewport::UpdateCanvasSize() {
    // Any new size, zoom or game view counts as a change of what is shown.
    ++m_changes;
    const auto displayWidth = static_cast<float>(m_displayWidth);
    const auto displayHeight = static_cast<float>(m_displayHeight);
    // The minimum is meant for the game view, so the whole canvas needs more when the view covers
    // only part of the display: a view 500 wide on a display of 1000 with a minimum of 765 asks
    // for 1530.
    const std::int32_t minimumWidth = Down(displayWidth / static_cast<float>(m_gameView.width) *
                                           static_cast<float>(m_minimumWidth));
    const std::int32_t minimumHeight = Down(displayHeight / static_cast<float>(m_gameView.height) *
                                            static_cast<float>(m_minimumHeight));
    const float inverse = 1.0f / m_zoom;
    std::int32_t width = Down(displayWidth * inverse);
    std::int32_t height = Down(displayHeight * inverse);
    // Grow to the minimum keeping the display's aspect ratio.
    if (width < minimumWidth) {
        width = minimumWidth;
        height = ScaleNearest(m_displayHeight, minimumWidth, m_displayWidth);
    }
    if (height < minimumHeight) {
        height = minimumHeight;
        width = ScaleNearest(m_displayWidth, minimumHeight, m_displayHeight);
    }
    m_canvasWidth = width > 0 ? width : 1;
    m_canvasHeight = height > 0 ? height : 1;
    m_scale = displayWidth / static_cast<float>(m_canvasWidth);
}

void CanvasViewport::WindowToCanvas(std::int32_t x, std::int32_t y, std::int32_t& canvasX,
                                    std::int32_t& canvasY) const {
    const float ratioX = static_cast<float>(m_canvasWidth) / static_cast<float>(m_displayWidth);
    const float ratioY = static_cast<float>(m_canvasHeight) / static_cast<float>(m_displayHeight);
    // Subtracted in 64 bits so that extreme positions cannot overflow. With canvas 500, display
    // 1000 and origin 10, x = 511 gives 250.5, hence 251.
    canvasX = RoundAway(ratioX * static_cast<float>(std::int64_t{x} - m_originX));
    canvasY = RoundAway(ratioY * static_cast<float>(std::int64_t{y} - m_originY));
}

void CanvasViewport::CanvasToWindow(std::int32_t x, std::int32_t y, std::int32_t& windowX,
                                    std::int32_t& windowY) const {
    const float ratioX = static_cast<float>(m_displayWidth) / static_cast<float>(m_canvasWidth);
    const float ratioY = static_cast<float>(m_displayHeight) / static_cast<float>(m_canvasHeight);
    // Both directions round, so a round trip can be off by a pixel or more: with canvas 500 and
    // display 1000, offset 501 becomes 251 and returns as 502.
    windowX = RoundAway(ratioX * static_cast<float>(x));
    windowY = RoundAway(ratioY * static_cast<float>(y));
}

}  // namespace mrth::tarnwick
