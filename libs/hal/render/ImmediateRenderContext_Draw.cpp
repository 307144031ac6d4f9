// The drawing operations of a context: run at once on the owner thread (or
// for a context without a render thread), else recorded with their
// arguments for the render thread, which runs the same owner-thread steps.
#include <algorithm>
#include <cstring>

#include "hal/render/DeferredContextState.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RecordedCommands.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"

namespace mrth::render {

void ImmediateRenderContext::SetViewports(const Viewport* viewports, std::size_t count) {
    if (!IsRecording()) {
        m_gl.SetViewports(viewports, count);
        return;
    }
    if (viewports == nullptr || count == 0) {
        RunOrRecord([](ImmediateRenderContext& context) { context.m_gl.SetViewports(nullptr, 0); });
        return;
    }
    // The caller's array may be gone before the replay: the command points
    // at a copy in frame memory, or owns one on the heap between frames.
    RecordingScope scope(*this);
    const FrameMemory memory = AllocateFrameMemory(count * sizeof(Viewport));
    std::unique_ptr<Viewport[]> owned;
    Viewport* copy = static_cast<Viewport*>(memory.pointer);
    if (copy == nullptr) {
        owned = std::make_unique<Viewport[]>(count);
        copy = owned.get();
    }
    std::copy(viewports, viewports + count, copy);
    // In the list the copy was made for: the scope keeps the frame open.
    RecordCommand(DeferredCommand(m_gl.Generation(), [copy, count, owned = std::move(owned)](
                                                         ImmediateRenderContext& context) {
        context.m_gl.SetViewports(copy, count);
    }));
}

void ImmediateRenderContext::SetScissor(bool enable, std::int32_t x, std::int32_t y,
                                        std::int32_t width, std::int32_t height) {
    if (Record(CommandKind::SetScissor, ScissorCommand{x, y, width, height, enable})) return;
    m_gl.SetScissor(enable, x, y, width, height);
}

void ImmediateRenderContext::SetRenderTarget(RenderTarget* target) {
    m_passTarget = target;
    if (target != nullptr) target->KeepAliveForFrame();
    if (Record(CommandKind::SetRenderTarget, RenderTargetCommand{target})) return;
    SetRenderTargetNow(target);
}

void ImmediateRenderContext::SetRenderTargetNow(RenderTarget* target) {
    if (target == nullptr || (target->IsReady() && IsResourceReady(target))) {
        m_gl.BindRenderTarget(target);
    }
}

bool ImmediateRenderContext::TargetIsBound(RenderTarget* target) {
    // The pointers first: a pass target that is no longer bound may be gone.
    if (target != m_gl.BoundTarget()) return false;
    return target == nullptr ||
           (target->FramebufferName() != 0 && target->IsReady() && IsResourceReady(target));
}

void ImmediateRenderContext::ClearColour(const float rgba[4]) {
    RenderTarget* const target = m_passTarget;
    if (target != nullptr) target->KeepAliveForFrame();
    if (!IsRecording()) {
        ClearColourNow(target, rgba);
        return;
    }
    (void)Record(CommandKind::ClearColour,
                 ClearColourCommand{target, {rgba[0], rgba[1], rgba[2], rgba[3]}});
}

void ImmediateRenderContext::ClearColourNow(RenderTarget* target, const float rgba[4]) {
    if (!TargetIsBound(target)) return;
    gl.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

void ImmediateRenderContext::ClearDepthStencil(float depth, std::uint32_t flags) {
    ClearDepthStencilTo(depth, 0, flags);
}

void ImmediateRenderContext::ClearDepthStencilTo(float depth, std::int32_t stencil,
                                                 std::uint32_t flags) {
    RenderTarget* const target = m_passTarget;
    if (target != nullptr) target->KeepAliveForFrame();
    if (Record(CommandKind::ClearDepthStencil,
               ClearDepthStencilCommand{target, depth, stencil, flags})) {
        return;
    }
    ClearDepthStencilNow(target, depth, stencil, flags);
}

void ImmediateRenderContext::ClearDepthStencilNow(RenderTarget* target, float depth,
                                                  std::int32_t stencil, std::uint32_t flags) {
    if (!TargetIsBound(target)) return;
    m_gl.ClearDepthStencil(depth, stencil, flags);
}

void ImmediateRenderContext::BlitRenderTarget(RenderTarget* source, std::uint32_t mask,
                                              const BlitRegion& region) {
    RenderTarget* const target = m_passTarget;
    if (target != nullptr) target->KeepAliveForFrame();
    if (source != nullptr) source->KeepAliveForFrame();
    if (Record(CommandKind::Blit, BlitCommand{target, source, mask, region})) return;
    BlitNow(target, source, mask, region);
}

void ImmediateRenderContext::BlitNow(RenderTarget* target, RenderTarget* source, std::uint32_t mask,
                                     const BlitRegion& region) {
    if (source == nullptr || !source->IsReady() || !IsResourceReady(source) ||
        !TargetIsBound(target)) {
        return;
    }
    // The state cache copies from the bound target: the source is bound for
    // the copy and the pass target again after it.
    RenderTarget* const destination = m_gl.BoundTarget();
    m_gl.BindRenderTarget(source);
    // false: only the texture copy shaders could have copied these.
    (void)m_gl.Blit(destination, mask, region.x, region.y);
    m_gl.BindRenderTarget(destination);
}

void ImmediateRenderContext::SetProgram(ShaderProgram* program) {
    if (Record(CommandKind::SetProgram, ProgramCommand{program})) return;
    SetProgramNow(program);
}

void ImmediateRenderContext::SetProgramNow(ShaderProgram* program) {
    // A threaded context's program may still be building elsewhere: the
    // draw that needs it is dropped instead.
    if (!m_threaded ||
        (IsResourceReady(program) && (program == nullptr || program->PollLinkState()))) {
        m_gl.UseProgram(program);
    } else {
        m_skipDraw = true;
    }
}

void ImmediateRenderContext::DrawArraysNow(std::uint32_t mode, std::int32_t first,
                                           std::int32_t count) {
    if (!m_skipDraw) m_gl.DrawArrays(mode, first, count);
    m_skipDraw = false;
    if (m_threaded) ReleaseFrameStateLock();
}

void ImmediateRenderContext::Submit(DrawCall& call) {
    if (IsRecording()) {
        RecordSubmit(call);
        return;
    }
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
    if (IsRecording()) {
        RunOrRecord(
            [window](ImmediateRenderContext& context) { (void)context.m_gl.SetWindow(window); });
        return true;
    }
    return m_gl.SetWindow(window);
}

}  // namespace mrth::render
