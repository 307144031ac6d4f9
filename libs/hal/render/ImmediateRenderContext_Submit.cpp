// Recorded draws: the parts of a submitted draw are copied into the open
// frame list's pools (into heap copies the command owns between frames)
// and applied on the render thread once every resource they use is ready.
#include "hal/render/DeferredContextState.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RecordedCommands.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/Texture.h"

namespace mrth::render {
namespace {

// A recorded draw's parts. Pool copies go back with their frame list;
// heap copies with the command.
struct RecordedDraw {
    VertexInputBinding* input = nullptr;
    PipelineBinding* pipeline = nullptr;
    RenderPassState* pass = nullptr;
    RenderTarget* passTarget = nullptr;
    std::unique_ptr<VertexInputBinding> ownedInput;
    std::unique_ptr<PipelineBinding> ownedPipeline;
    std::unique_ptr<RenderPassState> ownedPass;
};

// A heap copy the command owns.
template <typename T>
T* CopyOwned(const T* source, std::unique_ptr<T>& owned) {
    if (source == nullptr) return nullptr;
    owned = std::make_unique<T>(*source);
    return owned.get();
}

// The draw's parts as pool copies of the list, its buffers stamped with
// their ids (one destroyed before the replay must not be taken for another
// made in its place), written into the record: four pointers. Written in
// place, not returned: a copy through the stack is read back wider than it
// was written, which stalls the store forwarding.
void CopyIntoPools(DrawCall& call, FrameCommandList& list, RenderTarget* passTarget,
                   DrawCommand& draw) {
    draw.passTarget = passTarget;
    draw.input = nullptr;
    draw.pipeline = nullptr;
    if (const VertexInputBinding* const input = call.VertexInputPart()) {
        draw.input = list.VertexInputs().AcquireCopy(*input);
        draw.input->StampBufferIds();
    }
    if (const PipelineBinding* const pipeline = call.PipelinePart()) {
        draw.pipeline = list.Pipelines().AcquireCopy(*pipeline);
        draw.pipeline->StampBufferIds();
    }
    const RenderPassState* const pass = call.PassPart();
    draw.pass = pass != nullptr ? list.Passes().AcquireCopy(*pass) : list.Passes().Acquire();
}

// By the id the draw was recorded with: a retired id means the buffer is
// gone, and the pointer is not read.
bool BufferReady(ImmediateRenderContext& context, const GpuBuffer* buffer, std::uint64_t id) {
    return buffer == nullptr || (context.IsBufferReady(id) && buffer->name != 0);
}

}  // namespace

void ImmediateRenderContext::RecordSubmit(DrawCall& call) {
    RenderPassState* const callerPass = call.PassPart();
    if (callerPass != nullptr && callerPass->renderTarget != RenderPassState::TargetNotChosen()) {
        m_passTarget = callerPass->renderTarget;
        if (m_passTarget != nullptr) m_passTarget->KeepAliveForFrame();
    }
    if (FrameCommandList* const list = FrameThreadList()) {
        // The frame thread's draw, unlocked: only this thread fills the open
        // list's pools.
        CopyIntoPools(call, *list, m_passTarget,
                      list->Commands().Append<DrawCommand>(CommandKind::Draw, m_gl.Generation()));
    } else {
        RecordingScope scope(*this);
        FrameCommandList* const open = scope.OpenList();
        if (open != nullptr && CurrentThreadId() == m_frameThread.load(std::memory_order_relaxed)) {
            // The frame thread, with other threads' records waiting: the
            // scope's stream takes them first.
            CopyIntoPools(
                call, *open, m_passTarget,
                scope.Commands().Append<DrawCommand>(CommandKind::Draw, m_gl.Generation()));
        } else {
            // Other threads, and any between frames: copies of their own.
            RecordDrawCopies(call, callerPass);
        }
    }
    if (callerPass != nullptr) {
        // Requests are one-shot: submitting the same call again clears nothing.
        callerPass->clearColours.clear();
        callerPass->clearFlags = 0;
        callerPass->clearStencil = 0;
        callerPass->clearDepth = 1.0f;
    }
}

void ImmediateRenderContext::RecordDrawCopies(DrawCall& call, RenderPassState* callerPass) {
    RecordedDraw draw;
    draw.passTarget = m_passTarget;
    draw.input = CopyOwned(call.VertexInputPart(), draw.ownedInput);
    draw.pipeline = CopyOwned(call.PipelinePart(), draw.ownedPipeline);
    // The buffers the draw names now, by identity: one destroyed before the
    // replay must not be taken for another made in its place.
    if (draw.input != nullptr) draw.input->StampBufferIds();
    if (draw.pipeline != nullptr) draw.pipeline->StampBufferIds();
    if (callerPass != nullptr) {
        draw.pass = CopyOwned(callerPass, draw.ownedPass);
    } else {
        draw.ownedPass = std::make_unique<RenderPassState>();
        draw.pass = draw.ownedPass.get();
    }
    RecordCommand(DeferredCommand(
        m_gl.Generation(), [draw = std::move(draw)](ImmediateRenderContext& context) {
            context.ExecuteDrawCall(draw.input, draw.pipeline, draw.pass, draw.passTarget);
        }));
}

bool ImmediateRenderContext::DrawResourcesReady(VertexInputBinding* input,
                                                PipelineBinding* pipeline) {
    if (input != nullptr) {
        if (!BufferReady(*this, input->IndexBuffer(), input->IndexBufferId())) return false;
        bool anyBuffer = input->IndexBuffer() != nullptr;
        for (std::size_t slot = 0; slot < VertexStreamSlots; ++slot) {
            if (!BufferReady(*this, input->VertexBuffer(slot), input->VertexBufferId(slot))) {
                return false;
            }
            anyBuffer = anyBuffer || input->VertexBuffer(slot) != nullptr;
        }
        if (anyBuffer && input->Layout() == nullptr) return false;
    }
    if (pipeline != nullptr) {
        ShaderProgram* const program = pipeline->program;
        if (program != nullptr && (!IsResourceReady(program) || !program->PollLinkState())) {
            return false;
        }
        if (pipeline->blend == nullptr || pipeline->depthStencil == nullptr ||
            pipeline->raster == nullptr) {
            return false;
        }
        for (const TextureBinding& entry : pipeline->textures) {
            if (entry.texture != nullptr &&
                (!IsResourceReady(entry.texture) || entry.texture->GlName() == 0)) {
                return false;
            }
        }
        for (const BufferBinding& entry : pipeline->uniformBuffers) {
            if (!BufferReady(*this, entry.buffer, entry.bufferId)) return false;
        }
        for (const BufferBinding& entry : pipeline->storageBuffers) {
            if (!BufferReady(*this, entry.buffer, entry.bufferId)) return false;
        }
    }
    return true;
}

void ImmediateRenderContext::ExecuteDrawCall(VertexInputBinding* input, PipelineBinding* pipeline,
                                             RenderPassState* pass, RenderTarget* passTarget) {
    if (!m_gl.IsInitialised() || !DrawResourcesReady(input, pipeline)) {
        m_skipDraw = true;
        return;
    }
    m_gl.BindVertexInput(input);
    m_gl.ApplyPipeline(pipeline);
    if (pass == nullptr) return;
    if (!pass->viewports.empty()) m_gl.SetViewports(pass->viewports.data(), pass->viewports.size());
    if (!pass->scissors.empty()) {
        const ScissorRect& rect = pass->scissors[0];
        m_gl.SetScissor(true, rect.x, rect.y, rect.width, rect.height);
    } else {
        m_gl.SetScissor(false, 0, 0, 0, 0);
    }
    RenderTarget* target = passTarget;
    if (pass->renderTarget != RenderPassState::TargetNotChosen()) {
        target = pass->renderTarget;
        if (target == nullptr || (target->IsReady() && IsResourceReady(target))) {
            m_gl.BindRenderTarget(target);
        }
    }
    if (!pass->clearColours.empty()) ClearColourNow(target, pass->clearColours[0].rgba);
    if ((pass->clearFlags & (ClearDepthFlag | ClearStencilFlag)) != 0) {
        ClearDepthStencilNow(target, pass->clearDepth, pass->clearStencil, pass->clearFlags);
    }
}

}  // namespace mrth::render
