// Bindings: pipeline, program, vertex input and attribute arrays, uniform
// buffers and textures by name.
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/PipelineBinding.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/VertexInputBinding.h"
#include "hal/render/VertexLayout.h"

namespace mrth::render {

// Brings GL to the state a draw needs, making a call mainly where the cached members show a
// difference. The pipeline path sets the fixed-function blocks, then the program, then buffers and
// textures, each texture entry being handed the same program. Vertex input is a separate path that
// ends either in a cached vertex array or on the cache's own one, where the stream names recorded
// by BindVertexInputDirect are what SetupVertexAttributes reads. A binding made on the context
// without updating these members would make later comparisons skip a needed call.
void GlStateCache::ApplyPipeline(const PipelineBinding* binding) {
    const PipelineBinding defaults;
    const PipelineBinding& pipeline = binding != nullptr ? *binding : defaults;
    ApplyBlendIfChanged(*pipeline.blend);
    ApplyDepthStencilIfChanged(*pipeline.depthStencil);
    ApplyRasterIfChanged(*pipeline.raster);
    UseProgram(pipeline.program);
    for (const BufferBinding& entry : pipeline.uniformBuffers) {
        BindUniformBuffer(entry.index, entry.buffer);
    }
    // Storage bindings have no cached copy, so each entry is bound again on every call; a null
    // buffer binds name 0.
    for (const BufferBinding& entry : pipeline.storageBuffers) {
        gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, entry.index,
                          entry.buffer != nullptr ? entry.buffer->name : 0);
    }
    for (std::size_t i = 0; i < pipeline.textures.size(); ++i) {
        BindTextureEntry(static_cast<std::uint32_t>(i), pipeline.textures[i], pipeline.program);
    }
}

// The use is stamped even when the program is already bound, so the stamp follows use and not just
// changes. The wait comes before the name is read and compared.
void GlStateCache::UseProgram(ShaderProgram* program) {
    if (program == nullptr) {
        if (m_program != 0) {
            gl.UseProgram(0);
            m_program = 0;
        }
        return;
    }
    program->StampLastUse(m_frameNumber);
    program->WaitUntilReady();
    if (program->GlName() != m_program) {
        gl.UseProgram(program->GlName());
        m_program = program->GlName();
    }
}

void GlStateCache::BindVertexArray() {
    BindVertexArray(m_ownVertexArray);
}

void GlStateCache::BindVertexArray(std::uint32_t name) {
    // Without the entry point the cached name stays as it was, since nothing was bound.
    if (name == m_vertexArray || gl.BindVertexArray == nullptr) return;
    gl.BindVertexArray(name);
    m_vertexArray = name;
}

void GlStateCache::BindVertexInput(VertexInputBinding* binding) {
    if (binding == nullptr) {
        BindVertexArray();
        return;
    }
    const RenderDevice* const device = GetRenderDevice();
    const bool caching =
        device != nullptr && device->Caps().vertexArrayCaching && device->VertexArrays() != nullptr;
    if (!caching || (binding->Flags() & VertexInputBinding::NeverCacheVertexArray) != 0) {
        binding->Prepare();  // the names, for the direct binds
        BindVertexInputDirect(*binding);
        return;
    }
    // The vertex array is used only after Prepare has succeeded; otherwise the binding goes
    // through its uncached path.
    if (!binding->Prepare()) {
        binding->BindUncached(*this);
        return;
    }
    binding->VertexArray()->Bind(*this);
}

void GlStateCache::BindVertexInputDirect(const VertexInputBinding& binding) {
    // The index buffer binding is part of the bound vertex array's state, so the own array must be
    // bound first or another array's index buffer would be replaced.
    BindVertexArray();
    m_indexBuffer = binding.IndexName();
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    for (std::size_t slot = 0; slot < VertexStreamSlots; ++slot) {
        m_streamBuffers[slot] = binding.VertexName(slot);
    }
    if (binding.Layout() != nullptr) SetupVertexAttributes(*binding.Layout());
}

// With 5 arrays enabled and a layout of 3, arrays 3 and 4 are disabled and the count becomes 3.
// The count describes the own vertex array alone, hence the bind first.
void GlStateCache::SetupVertexAttributes(const VertexLayout& layout) {
    BindVertexArray();
    const std::size_t count = layout.Count();
    PointVertexAttributes(layout, m_streamBuffers);
    // Arrays this layout leaves out, enabled for an earlier one.
    for (auto j = static_cast<std::uint32_t>(count); j < m_enabledAttributes; ++j) {
        gl.DisableVertexAttribArray(j);
    }
    m_enabledAttributes = static_cast<std::uint32_t>(count);
}

void GlStateCache::BindUniformBuffer(std::uint32_t index, const GpuBuffer* buffer) {
    if (index >= m_uniformBuffers.size()) m_uniformBuffers.resize(index + 1);
    if (buffer == nullptr) {
        gl.BindBufferBase(GL_UNIFORM_BUFFER, index, 0);
        m_uniformBuffers[index] = 0;
        return;
    }
    const RenderDevice* const device = GetRenderDevice();
    // Kept apart from the other Intel rules: where drivers lose these
    // bindings they are set every time.
    const bool cached = device != nullptr && device->Caps().onExceptIntelFirst;
    if (!cached || m_uniformBuffers[index] != buffer->name) {
        gl.BindBufferBase(GL_UNIFORM_BUFFER, index, buffer->name);
    }
    m_uniformBuffers[index] = buffer->name;
}

void GlStateCache::ActivateUnit(std::uint32_t unit) {
    if (unit == m_activeUnit) return;
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    m_activeUnit = unit;
}

// When the unit already holds the name, this returns without making the unit active; code that
// goes on to work on the active unit must call ActivateUnit itself.
void GlStateCache::BindTexture(std::uint32_t target, std::uint32_t name, std::uint32_t unit) {
    if (unit >= m_unitTextures.size()) {
        const std::size_t old = m_unitTargets.size();
        // A unit past the table has no cached name to compare, so it is always bound. With 8 units
        // known, unit 10 grows both tables to 11.
        m_unitTextures.resize(unit + 1);
        m_unitTargets.resize(unit + 1);
        for (std::size_t i = old; i < m_unitTargets.size(); ++i) m_unitTargets[i] = GL_TEXTURE_2D;
    } else if (m_unitTextures[unit] == name) {
        return;
    }
    ActivateUnit(unit);
    m_unitTextures[unit] = name;
    m_unitTargets[unit] = target;
    gl.BindTexture(target, name);
}

}  // namespace mrth::render
