#include "tarnwick/morvith3/scene/FramePresenter.h"

#include <utility>

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"

namespace mrth::tarnwick {

FramePresenter& FramePresenter::getInstance() {
    // Never destroyed: a thread may still reach it while the process ends.
    static FramePresenter* const instance = new FramePresenter;
    return *instance;
}

FramePresenter::FramePresenter() : m_barrier([this] { swapFrames(); }) {}

void FramePresenter::swapFrames() {
    std::swap(m_back, m_front);
}

SoftwareFrame& FramePresenter::endFrame() {
    SoftwareFrame& next = *m_front;
    m_barrier.arriveAndWait();
    return next;
}

bool FramePresenter::present(bool inFrame) {
    if (m_barrier.isReleased()) return true;
    m_barrier.arriveAndWait();
    if (inFrame) {
        render::RenderDevice* const device = render::GetRenderDevice();
        render::ImmediateRenderContext* const context = device ? device->MainContext() : nullptr;
        if (context != nullptr) context->ClearColour(ClearColour);
    }
    return false;
}

void FramePresenter::shutdown() {
    m_barrier.release();
}

void FramePresenter::restart() {
    m_barrier.reset();
}

}  // namespace mrth::tarnwick
