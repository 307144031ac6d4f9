/*
 * Ties the 2D toolkit and the software rasteriser to whichever frame the viewport currently has
 * bound. Handing a frame over or changing the layout can replace the pixel storage, so both paths
 * end in BindToolkit, which reads raster and canvas size afresh. Brightness bypasses the viewport
 * and lives in the presenter.
 */
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"

#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"

namespace mrth::tarnwick {

SoftwareFrame& SoftwareRenderContext::PresenterHandOver::BackFrame() {
    return m_presenter->backFrame();
}

SoftwareFrame& SoftwareRenderContext::PresenterHandOver::EndFrame() {
    return m_presenter->endFrame();
}

// The initialisers depend on the members' declaration order: the viewport takes a pointer to
// m_handOver, and the toolkit reads the raster the viewport has bound.
SoftwareRenderContext::SoftwareRenderContext(FramePresenter& presenter, std::int32_t windowWidth,
                                             std::int32_t windowHeight, std::int32_t minimumWidth,
                                             std::int32_t minimumHeight,
                                             const RasteriserFactory& rasteriser)
    : m_presenter(&presenter),
      m_handOver(presenter),
      m_viewport(windowWidth, windowHeight, minimumWidth, minimumHeight, &m_handOver),
      m_toolkit(m_viewport.Raster(), m_viewport.CanvasWidth(), m_viewport.CanvasHeight()) {
    if (rasteriser) m_rasteriser = rasteriser(m_viewport);
    // Also reached when a factory was given but returned null, so GetRasteriser has an object to
    // return.
    if (!m_rasteriser) {
        auto software = std::make_unique<SoftwareRasteriser3D>(
            m_viewport.Raster(), m_viewport.CanvasWidth(), m_viewport.CanvasHeight());
        // A non-owning pointer of the concrete type, kept for setTarget; m_rasteriser owns the
        // object.
        m_canvasRasteriser = software.get();
        m_rasteriser = std::move(software);
    }
}

SoftwareRenderContext::~SoftwareRenderContext() = default;

void SoftwareRenderContext::BindToolkit() {
    m_toolkit.Init(m_viewport.Raster(), m_viewport.CanvasWidth(), m_viewport.CanvasHeight());
    if (m_canvasRasteriser != nullptr) {
        m_canvasRasteriser->setTarget(m_viewport.Raster(), m_viewport.CanvasWidth(),
                                      m_viewport.CanvasHeight());
    }
}

void SoftwareRenderContext::Rebind(std::int32_t, std::int32_t) {
    // The hand-over must come first, since it changes the frame whose raster BindToolkit reads.
    m_viewport.EndFrame();
    BindToolkit();
}

void SoftwareRenderContext::KeepFrame() {
    // Marked before Rebind, while the frame to hand over is still the current one.
    if (m_viewport.HasFrame()) m_viewport.CurrentFrame().setUnchanged();
    Rebind(0, 0);
}

SoftwareFrame* SoftwareRenderContext::AcquireRenderTarget() {
    SoftwareFrame& frame = m_viewport.CurrentFrame();
    frame.setKeepPreviousScene();
    return &frame;
}

void SoftwareRenderContext::SetBrightness(float brightness) {
    m_presenter->setBrightness(brightness);
}

float SoftwareRenderContext::GetBrightness() const {
    return m_presenter->brightness();
}

void SoftwareRenderContext::ApplyLayout(std::int32_t originX, std::int32_t displayWidth,
                                        std::int32_t displayHeight) {
    m_viewport.SetOrigin(originX);
    m_viewport.SetDisplaySize(displayWidth, displayHeight);
    // Comes last because a new canvas size can reallocate the pixels, leaving the toolkit on the
    // old raster.
    BindToolkit();
}

}  // namespace mrth::tarnwick
