#pragma once
// Decides the canvas size (the logical pixel grid the interfaces and the game
// view are drawn on) from the display area of the window, the zoom and the
// smallest game view, and converts between window and canvas positions.
// Logic thread only.

#include <cstdint>

#include "core/Rect.h"

namespace mrth::tarnwick {

class CanvasViewport {
public:
    static constexpr float MinZoom = 1.0f;
    static constexpr float MaxZoom = 5.0f;

    // The display area starts at the minimum size, as the render context
    // makes it.
    CanvasViewport(std::int32_t windowWidth, std::int32_t windowHeight, std::int32_t minimumWidth,
                   std::int32_t minimumHeight);

    // The display area in window pixels (at least 1 x 1); the game view
    // becomes all of it.
    void SetDisplaySize(std::int32_t width, std::int32_t height);
    void SetOrigin(std::int32_t x) {
        m_originX = x;
        m_originY = 0;
    }
    void SetWindowSize(std::int32_t width, std::int32_t height) {
        m_windowWidth = width;
        m_windowHeight = height;
    }
    // Takes effect at the next size change.
    void SetMinimumSize(std::int32_t width, std::int32_t height) {
        m_minimumWidth = width;
        m_minimumHeight = height;
    }
    // Kept within MinZoom..MaxZoom; NaN gives MinZoom.
    void SetZoom(float zoom);
    // A rectangle without area is refused and the canvas stays as it was.
    void SetGameViewRect(const Rect& rect);
    void UpdateCanvasSize();

    // Subtracts the origin, scales by canvas / display size and rounds
    // halves away from zero.
    void WindowToCanvas(std::int32_t x, std::int32_t y, std::int32_t& canvasX,
                        std::int32_t& canvasY) const;
    // The reverse scaling, relative to the display area (no origin added).
    void CanvasToWindow(std::int32_t x, std::int32_t y, std::int32_t& windowX,
                        std::int32_t& windowY) const;

    std::int32_t OriginX() const { return m_originX; }
    std::int32_t OriginY() const { return m_originY; }
    std::int32_t WindowWidth() const { return m_windowWidth; }
    std::int32_t WindowHeight() const { return m_windowHeight; }
    std::int32_t DisplayWidth() const { return m_displayWidth; }
    std::int32_t DisplayHeight() const { return m_displayHeight; }
    std::int32_t CanvasWidth() const { return m_canvasWidth; }
    std::int32_t CanvasHeight() const { return m_canvasHeight; }
    float Scale() const { return m_scale; }
    float Zoom() const { return m_zoom; }
    const Rect& GameViewRect() const { return m_gameView; }

private:
    std::int32_t m_displayWidth = 1;
    std::int32_t m_displayHeight = 1;
    std::int32_t m_originX = 0;
    std::int32_t m_originY = 0;
    std::int32_t m_windowWidth;
    std::int32_t m_windowHeight;
    float m_scale = 1.0f;
    std::int32_t m_canvasWidth = 1;
    std::int32_t m_canvasHeight = 1;
    Rect m_gameView;
    float m_zoom = 1.0f;
    std::int32_t m_minimumWidth;
    std::int32_t m_minimumHeight;
};

}  // namespace mrth::tarnwick
