#pragma once
// Decides the canvas size (the logical pixel grid the interfaces and the game
// view are drawn on) from the display area of the window, the zoom and the
// smallest game view, and converts between window and canvas positions.
// With a frame hand-over it also binds each frame it is given: the raster
// is that frame's pixels, and the frame-wide settings (interface visible
// and scaling, sky, fog) are copied into the frame, so the main thread
// never reads the viewport. Logic thread only.

#include <cstdint>

#include "core/Rect.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/RenderTargetSource.h"

namespace mrth::tarnwick {

class FrameHandOver;
struct SoftwareFrame;

class CanvasViewport final : public RenderTargetSource {
public:
    static constexpr float MinZoom = 1.0f;
    static constexpr float MaxZoom = 5.0f;
    // Where fog starts before its first update: a start of 0 with intensity
    // 0 makes the shader's fog power 0^0, undefined.
    static constexpr float InitialFogStart = 7.0f;

    // The display area starts at the minimum size, as the render context
    // makes it. Without a hand-over (null) only the sizes are kept; with
    // one, its back frame becomes the current frame right away. handOver
    // outlives the viewport.
    CanvasViewport(std::int32_t windowWidth, std::int32_t windowHeight, std::int32_t minimumWidth,
                   std::int32_t minimumHeight, FrameHandOver* handOver = nullptr);
    CanvasViewport(const CanvasViewport&) = delete;
    CanvasViewport& operator=(const CanvasViewport&) = delete;

    // The display area in window pixels (at least 1 x 1); the game view
    // becomes all of it. The current frame takes the new viewport, bounds
    // and display size.
    void SetDisplaySize(std::int32_t width, std::int32_t height);
    // Hands the current frame over and binds the one given back.
    void EndFrame();
    // Makes frame current: its bounds take the canvas (new pixels when the
    // count changed), then display size and the frame-wide settings. Its
    // viewport rectangle is left as it is.
    void BindFrame(SoftwareFrame& frame);
    void SetOrigin(std::int32_t x) {
        if (x != m_originX || m_originY != 0) ++m_changes;
        m_originX = x;
        m_originY = 0;
    }
    void SetWindowSize(std::int32_t width, std::int32_t height) {
        if (width != m_windowWidth || height != m_windowHeight) ++m_changes;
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

    void SetSkyColour(float red, float green, float blue, float alpha) {
        if (red != m_skyColour[0] || green != m_skyColour[1] || blue != m_skyColour[2] ||
            alpha != m_skyColour[3]) {
            ++m_changes;
        }
        m_skyColour[0] = red;
        m_skyColour[1] = green;
        m_skyColour[2] = blue;
        m_skyColour[3] = alpha;
    }
    void SetFog(float intensity, float startDistance) {
        if (intensity != m_fogIntensity || startDistance != m_fogStart) ++m_changes;
        m_fogIntensity = intensity;
        m_fogStart = startDistance;
    }
    void SetUiScaling(std::int32_t mode) {
        if (mode != m_uiScaling) ++m_changes;
        m_uiScaling = mode;
    }
    void SetUiVisible(bool visible) {
        if ((visible ? 1 : 0) != m_uiVisible) ++m_changes;
        m_uiVisible = visible ? 1 : 0;
    }
    bool IsUiVisible() const { return m_uiVisible != 0; }
    std::int32_t UiScaling() const { return m_uiScaling; }
    const float* SkyColour() const { return m_skyColour; }
    float FogIntensity() const { return m_fogIntensity; }
    float FogStart() const { return m_fogStart; }

    // Steps whenever what the frames show of the viewport changes: the
    // display area, origin, canvas size, zoom, game view, sky, fog and the
    // interface's visibility and scaling.
    std::uint64_t Changes() const { return m_changes; }

    // The pixels of the current frame (a one-pixel array without frames).
    const SharedArray<std::uint32_t>& Raster() const { return m_raster; }
    bool HasFrame() const { return m_frame != nullptr; }

    // The render-target source. CurrentFrame needs a hand-over.
    SoftwareFrame& CurrentFrame() override { return *m_frame; }
    std::int32_t DisplayWidth() const override { return m_displayWidth; }
    std::int32_t DisplayHeight() const override { return m_displayHeight; }

    std::int32_t OriginX() const { return m_originX; }
    std::int32_t OriginY() const { return m_originY; }
    std::int32_t WindowWidth() const { return m_windowWidth; }
    std::int32_t WindowHeight() const { return m_windowHeight; }
    std::int32_t CanvasWidth() const { return m_canvasWidth; }
    std::int32_t CanvasHeight() const { return m_canvasHeight; }
    float Scale() const { return m_scale; }
    float Zoom() const { return m_zoom; }
    const Rect& GameViewRect() const { return m_gameView; }

private:
    SharedArray<std::uint32_t> m_raster = SharedArray<std::uint32_t>::Make(1);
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
    std::uint8_t m_uiVisible = 1;
    // Nothing sets it yet: the scene is cleared to transparent black.
    std::uint8_t m_useSkyColour = 0;
    std::int32_t m_uiScaling = 0;
    float m_skyColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fogIntensity = 0.0f;
    float m_fogStart = InitialFogStart;
    FrameHandOver* m_handOver;
    SoftwareFrame* m_frame = nullptr;
    std::uint64_t m_changes = 0;
};

}  // namespace mrth::tarnwick
