// The drawing operations of a context, in their direct form.
#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"

namespace mrth::render {

// Recorded forms (a context with a render thread) replay these same steps
// there; this client's contexts have none, so each operation runs at once.

void ImmediateRenderContext::SetViewports(const Viewport* viewports, std::size_t count) {
    if (IsRecording()) return;
    m_gl.SetViewports(viewports, count);
}

void ImmediateRenderContext::SetScissor(bool enable, std::int32_t x, std::int32_t y,
                                        std::int32_t width, std::int32_t height) {
    if (IsRecording()) return;
    m_gl.SetScissor(enable, x, y, width, height);
}

void ImmediateRenderContext::SetRenderTarget(RenderTarget* target) {
    m_passTarget = target;
    if (target != nullptr) target->KeepAliveForFrame();
    if (IsRecording()) return;
    if (target == nullptr || target->IsReady()) m_gl.BindRenderTarget(target);
}

bool ImmediateRenderContext::PassTargetIsBound() const {
    // The pointers first: a pass target that is no longer bound may be gone.
    if (m_passTarget != m_gl.BoundTarget()) return false;
    return m_passTarget == nullptr ||
           (m_passTarget->FramebufferName() != 0 && m_passTarget->IsReady());
}

void ImmediateRenderContext::ClearColour(const float rgba[4]) {
    if (m_passTarget != nullptr) m_passTarget->KeepAliveForFrame();
    if (IsRecording() || !PassTargetIsBound()) return;
    gl.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

void ImmediateRenderContext::ClearDepthStencil(float depth, std::uint32_t flags) {
    ClearDepthStencilTo(depth, 0, flags);
}

void ImmediateRenderContext::ClearDepthStencilTo(float depth, std::int32_t stencil,
                                                 std::uint32_t flags) {
    if (m_passTarget != nullptr) m_passTarget->KeepAliveForFrame();
    if (IsRecording() || !PassTargetIsBound()) return;
    m_gl.ClearDepthStencil(depth, stencil, flags);
}

void ImmediateRenderContext::BlitRenderTarget(RenderTarget* source, std::uint32_t mask,
                                              const BlitRegion& region) {
    if (m_passTarget != nullptr) m_passTarget->KeepAliveForFrame();
    if (source != nullptr) source->KeepAliveForFrame();
    if (IsRecording() || source == nullptr || !source->IsReady() || !PassTargetIsBound()) return;
    // The state cache copies from the bound target: the source is bound for
    // the copy and the pass target again after it.
    RenderTarget* const destination = m_gl.BoundTarget();
    m_gl.BindRenderTarget(source);
    // false: only the texture copy shaders could have copied these.
    (void)m_gl.Blit(destination, mask, region.x, region.y);
    m_gl.BindRenderTarget(destination);
}

void ImmediateRenderContext::SetProgram(ShaderProgram* program) {
    if (IsRecording()) return;
    m_gl.UseProgram(program);
}

void ImmediateRenderContext::DrawArrays(std::uint32_t mode, std::int32_t first,
                                        std::int32_t count) {
    if (IsRecording()) return;
    if (!m_skipDraw) m_gl.DrawArrays(mode, first, count);
    m_skipDraw = false;
}

void ImmediateRenderContext::Submit(DrawCall& call) {
    if (IsRecording()) return;
    m_gl.BindVertexInput(call.VertexInputPart());
    m_gl.ApplyPipeline(call.PipelinePart());
    RenderPassState* const pass = call.PassPart();
    if (pass == nullptr) return;

    if (!pass->viewports.empty()) SetViewports(pass->viewports.data(), pass->viewports.size());
    if (!pass->scissors.empty()) {
        const ScissorRect& rect = pass->scissors[0];
        SetScissor(true, rect.x, rect.y, rect.width, rect.height);
    } else {
        SetScissor(false, 0, 0, 0, 0);
    }
    if (pass->renderTarget != RenderPassState::TargetNotChosen()) {
        SetRenderTarget(pass->renderTarget);
    }
    if (!pass->clearColours.empty()) ClearColour(pass->clearColours[0].rgba);
    if ((pass->clearFlags & (ClearDepthFlag | ClearStencilFlag)) != 0) {
        ClearDepthStencilTo(pass->clearDepth, pass->clearStencil, pass->clearFlags);
    }
    // Requests are one-shot: submitting the same call again clears nothing.
    pass->clearColours.clear();
    pass->clearFlags = 0;
    pass->clearStencil = 0;
    pass->clearDepth = 1.0f;
}

bool ImmediateRenderContext::SetWindow(os::GlWindowHandle window) {
    if (IsRecording()) return true;
    return m_gl.SetWindow(window);
}

}  // namespace mrth::render
