#pragma once
// The arguments of the fixed command kinds a context records for its
// render thread (CommandStream.h): plain values and pointers, copied into
// the frame's stream as they are.

#include <cstdint>

#include "hal/render/ImmediateRenderContext.h"

namespace mrth::render {

struct PipelineBinding;
struct RenderPassState;
class RenderTarget;
class ShaderProgram;
class VertexInputBinding;

struct ScissorCommand {
    std::int32_t x, y, width, height;
    bool enable;
};

struct ProgramCommand {
    ShaderProgram* program;
};

struct RenderTargetCommand {
    RenderTarget* target;
};

struct ClearColourCommand {
    RenderTarget* target;
    float rgba[4];
};

struct ClearDepthStencilCommand {
    RenderTarget* target;
    float depth;
    std::int32_t stencil;
    std::uint32_t flags;
};

struct BlitCommand {
    RenderTarget* target;
    RenderTarget* source;
    std::uint32_t mask;
    BlitRegion region;
};

// The parts live in the frame list's pools until the list is reset.
struct DrawCommand {
    VertexInputBinding* input;
    PipelineBinding* pipeline;
    RenderPassState* pass;
    RenderTarget* passTarget;
};

}  // namespace mrth::render
