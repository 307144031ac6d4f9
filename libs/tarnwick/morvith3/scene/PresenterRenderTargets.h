#pragma once
// The frames of a presenter as a render-target source: the frame the logic
// thread is drawing, at its canvas size.

#include "tarnwick/morvith3/pix/RenderTargetSource.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"

namespace mrth::tarnwick {

class PresenterRenderTargets final : public RenderTargetSource {
public:
    // The presenter outlives this source.
    explicit PresenterRenderTargets(FramePresenter& presenter) : m_presenter(&presenter) {}

    SoftwareFrame& CurrentFrame() override { return m_presenter->backFrame(); }
    std::int32_t DisplayWidth() const override { return m_presenter->backFrame().canvasWidth; }
    std::int32_t DisplayHeight() const override { return m_presenter->backFrame().canvasHeight; }

private:
    FramePresenter* m_presenter;
};

}  // namespace mrth::tarnwick
