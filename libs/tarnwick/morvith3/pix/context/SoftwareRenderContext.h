#pragma once
// The game client's render context: every frame is drawn through it. It
// bundles the 2D toolkit bound to the pixels of the frame being drawn, the
// 3D rasteriser of the screen, the canvas viewport that maps the window
// onto the canvas, and the frame presenter that takes finished frames
// away. Logic thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/pix/FrameHandOver.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/scene/RenderContext.h"

namespace mrth::tarnwick {

class FramePresenter;
class SoftwareRasteriser3D;

class SoftwareRenderContext final : public RenderContext {
public:
    // Makes the screen's 3D rasteriser on the viewport's render-target
    // source.
    using RasteriserFactory = std::function<std::unique_ptr<Rasteriser3D>(RenderTargetSource&)>;

    // The viewport starts at the minimum size and binds the presenter's
    // back frame; the toolkit draws into it. Without a factory the
    // rasteriser draws in software into the canvas. presenter outlives the
    // context.
    SoftwareRenderContext(FramePresenter& presenter, std::int32_t windowWidth,
                          std::int32_t windowHeight, std::int32_t minimumWidth,
                          std::int32_t minimumHeight, const RasteriserFactory& rasteriser = {});
    ~SoftwareRenderContext() override;
    SoftwareRenderContext(const SoftwareRenderContext&) = delete;
    SoftwareRenderContext& operator=(const SoftwareRenderContext&) = delete;

    PixToolkit& GetPixToolkit() override { return m_toolkit; }
    Rasteriser3D& GetRasteriser() override { return *m_rasteriser; }
    void SetWindowSize(std::int32_t width, std::int32_t height) override {
        m_viewport.SetWindowSize(width, height);
    }
    // Hands the frame over (blocking at the presenter's barrier) and binds
    // the toolkit to the next one. The arguments are not used.
    void Rebind(std::int32_t first, std::int32_t second) override;
    // Hands the frame over undrawn, as showing what the frame shown before
    // it shows: the presenter keeps that one on the screen, and the same
    // frame comes back to be drawn next.
    void KeepFrame();
    void MarkRegion(float, float, std::int32_t, std::int32_t) override {}
    // The frame being drawn, marked to be shown over the previous scene.
    SoftwareFrame* AcquireRenderTarget() override;
    void SetBrightness(float brightness) override;

    // The layout step: origin, then the display size it published; the
    // toolkit follows the new canvas.
    void ApplyLayout(std::int32_t originX, std::int32_t displayWidth, std::int32_t displayHeight);
    void SetMinimumSize(std::int32_t width, std::int32_t height) {
        m_viewport.SetMinimumSize(width, height);
    }
    void SetZoom(float zoom) { m_viewport.SetZoom(zoom); }
    void SetSkyColour(float red, float green, float blue, float alpha) {
        m_viewport.SetSkyColour(red, green, blue, alpha);
    }
    void SetFog(float intensity, float startDistance) {
        m_viewport.SetFog(intensity, startDistance);
    }
    void SetUiScaling(std::int32_t mode) { m_viewport.SetUiScaling(mode); }
    void SetUiVisible(bool visible) { m_viewport.SetUiVisible(visible); }
    bool IsUiVisible() const { return m_viewport.IsUiVisible(); }
    float GetBrightness() const;

    // The callers' other names for the same settings: shown is visible,
    // hidden its inverse.
    void SetUiShown(bool shown) { SetUiVisible(shown); }
    bool IsUiShown() const { return IsUiVisible(); }
    void SetUiHidden(bool hidden) { SetUiVisible(!hidden); }
    bool IsUiHidden() const { return !IsUiVisible(); }

    CanvasViewport& Viewport() { return m_viewport; }
    const CanvasViewport& Viewport() const { return m_viewport; }
    SoftwarePixToolkit& Toolkit() { return m_toolkit; }

private:
    class PresenterHandOver final : public FrameHandOver {
    public:
        explicit PresenterHandOver(FramePresenter& presenter) : m_presenter(&presenter) {}
        SoftwareFrame& BackFrame() override;
        SoftwareFrame& EndFrame() override;

    private:
        FramePresenter* m_presenter;
    };

    // The toolkit (and a software rasteriser) on the viewport's raster.
    void BindToolkit();

    FramePresenter* m_presenter;
    PresenterHandOver m_handOver;
    CanvasViewport m_viewport;
    SoftwarePixToolkit m_toolkit;
    std::unique_ptr<Rasteriser3D> m_rasteriser;
    // Set when the rasteriser is the software one, which follows the canvas.
    SoftwareRasteriser3D* m_canvasRasteriser = nullptr;
};

}  // namespace mrth::tarnwick
