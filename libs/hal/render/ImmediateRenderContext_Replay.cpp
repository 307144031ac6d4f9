// The render thread's side of recorded commands: one switch over the
// fixed kinds, the callable records called through their own pointer.
#include "hal/render/DeferredContextState.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RecordedCommands.h"

namespace mrth::render {

// The casts are unchecked, so arguments must point to the record type that belongs to kind. The
// steps run directly, as the public calls would try to record again and would use the recording
// side's m_passTarget.
void ImmediateRenderContext::ReplayCommand(CommandKind kind, void* arguments) {
    switch (kind) {
        case CommandKind::Callable: {
            auto& command = *static_cast<DeferredCommand*>(arguments);
            if (!command.IsEmpty()) command.Invoke(*this);
            return;
        }
        case CommandKind::DrawArrays: {
            const auto& draw = *static_cast<const DrawArraysCommand*>(arguments);
            // Uses up m_skipDraw: a SetProgram replayed earlier with an unready program drops this
            // one draw and no later one.
            DrawArraysNow(draw.mode, draw.first, draw.count);
            return;
        }
        case CommandKind::SetScissor: {
            const auto& scissor = *static_cast<const ScissorCommand*>(arguments);
            m_gl.SetScissor(scissor.enable, scissor.x, scissor.y, scissor.width, scissor.height);
            return;
        }
        case CommandKind::SetProgram:
            SetProgramNow(static_cast<const ProgramCommand*>(arguments)->program);
            return;
        case CommandKind::SetRenderTarget:
            SetRenderTargetNow(static_cast<const RenderTargetCommand*>(arguments)->target);
            return;
        case CommandKind::ClearColour: {
            const auto& clear = *static_cast<const ClearColourCommand*>(arguments);
            // The target is the one chosen when the clear was recorded. If its bind was skipped in
            // the replay, the clear is skipped as well instead of hitting another target.
            ClearColourNow(clear.target, clear.rgba);
            return;
        }
        case CommandKind::ClearDepthStencil: {
            const auto& clear = *static_cast<const ClearDepthStencilCommand*>(arguments);
            ClearDepthStencilNow(clear.target, clear.depth, clear.stencil, clear.flags);
            return;
        }
        case CommandKind::Blit: {
            const auto& blit = *static_cast<const BlitCommand*>(arguments);
            BlitNow(blit.target, blit.source, blit.mask, blit.region);
            return;
        }
        case CommandKind::Draw: {
            const auto& draw = *static_cast<const DrawCommand*>(arguments);
            // The pass target comes from the record too, since the owner may have chosen another
            // by now.
            ExecuteDrawCall(draw.input, draw.pipeline, draw.pass, draw.passTarget);
            return;
        }
    }
}

}  // namespace mrth::render
