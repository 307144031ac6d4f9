#pragma once
// The sizes the 2D toolkit and the renderer draw the game frame with, as
// the client's canvas fitting sets them through the three canvas setters.
// The toolkit takes this record over when it exists; until then the
// renderer reads it here. Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class CanvasLayout {
public:
    void setCanvasSize(std::int32_t width, std::int32_t height) {
        m_canvasWidth = width;
        m_canvasHeight = height;
    }
    void setViewSize(std::int32_t width, std::int32_t height) {
        m_viewWidth = width;
        m_viewHeight = height;
    }
    // The offset where the displayed content starts inside the view.
    void setHorizontalOffset(std::int32_t pixels) { m_horizontalOffset = pixels; }
    // The content scaled to fit the view; set before the offset.
    void setDisplayedSize(std::int32_t width, std::int32_t height) {
        m_displayedWidth = width;
        m_displayedHeight = height;
    }

    std::int32_t canvasWidth() const { return m_canvasWidth; }
    std::int32_t canvasHeight() const { return m_canvasHeight; }
    std::int32_t viewWidth() const { return m_viewWidth; }
    std::int32_t viewHeight() const { return m_viewHeight; }
    std::int32_t horizontalOffset() const { return m_horizontalOffset; }
    std::int32_t displayedWidth() const { return m_displayedWidth; }
    std::int32_t displayedHeight() const { return m_displayedHeight; }

private:
    std::int32_t m_canvasWidth = 0;
    std::int32_t m_canvasHeight = 0;
    std::int32_t m_viewWidth = 0;
    std::int32_t m_viewHeight = 0;
    std::int32_t m_horizontalOffset = 0;
    std::int32_t m_displayedWidth = 0;
    std::int32_t m_displayedHeight = 0;
};

}  // namespace mrth::tarnwick
