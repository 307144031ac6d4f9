// Frames of a context: begin, end, present, finish and the back buffer's size.
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {

bool ImmediateRenderContext::BeginFrame(bool force) {
    if (!force && !m_gl.IsInitialised()) return false;
    // The frame's opening step.
    m_present = true;
    m_skipDraw = false;
    (void)m_gl.BeginFrame();
    m_inFrame = true;
    return true;
}

void ImmediateRenderContext::EndFrame(const std::function<void(ImmediateRenderContext&)>& done) {
    m_inFrame = false;
    m_gl.EndFrame();
    if (done) done(*this);
}

void ImmediateRenderContext::Present() {
    m_gl.SwapBuffers();
}

void ImmediateRenderContext::Finish() {
    if (!m_gl.Params().shared) m_present = false;
    if (!m_inFrame) (void)BeginFrame(true);
    EndFrame([](ImmediateRenderContext& context) { context.m_present = false; });
    if (gl.Finish != nullptr) gl.Finish();
}

bool ImmediateRenderContext::UpdateBackBufferSize() {
    if (!m_gl.RefreshSize()) return false;
    if (RenderDevice* const device = GetRenderDevice()) {
        device->NotifyBackBufferResized(static_cast<std::int32_t>(m_gl.Width()),
                                        static_cast<std::int32_t>(m_gl.Height()));
    }
    SetRenderTarget(nullptr);
    return true;
}

}  // namespace mrth::render
