#pragma once
// How a draw is shaded and blended: the three fixed-function records, the
// program, and the buffers and textures it binds. A new binding points at
// the first standard presets, with no program and empty lists.

#include <cstdint>

#include "hal/render/SmallVector.h"
#include "hal/render/StateRecords.h"

namespace mrth::render {

struct GpuBuffer;
class ShaderProgram;
class Texture;
struct SamplerState;

struct BufferBinding {
    std::uint32_t index = 0;  // binding point
    const GpuBuffer* buffer = nullptr;
    std::uint64_t bufferId = 0;  // the buffer's id when a draw using it was recorded
};

// One texture of a draw; it goes to texture unit list index + 1.
struct TextureBinding {
    Texture* texture = nullptr;
    const SamplerState* sampler = nullptr;  // null leaves the texture's own
    std::int32_t samplerUniform = -1;       // location in the program; -1 none
};

struct PipelineBinding {
    PipelineBinding();
    // The ids of the bound buffers as they are now (a recorded copy's).
    void StampBufferIds();

    const BlendState* blend;
    const DepthStencilState* depthStencil;
    const RasterState* raster;
    ShaderProgram* program = nullptr;
    SmallVector<BufferBinding, 4> uniformBuffers;
    SmallVector<BufferBinding, 2> storageBuffers;  // bound without caching
    SmallVector<TextureBinding, 8> textures;
};

}  // namespace mrth::render
