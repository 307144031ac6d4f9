/*
 * Draws texture copies with a four-vertex quad and prepares the programs of both copy sets.
 * TextureCopyShaders::Create fills the quad buffer and builds the programs the device can run;
 * Copy then asks CopyShaderTexts::Plan which one fits the sources and the target, binds the state
 * through the GlStateCache and draws. StorageCopyShaders follows the same build and release path
 * behind a created flag, but has no draw of its own. The program objects last from construction to
 * destruction, while Create and Release give and take their GL side.
 */
#include "hal/render/TextureCopyShaders.h"

#include "hal/render/BufferInterface.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/PipelineBinding.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/StandardStates.h"
#include "hal/render/Texture.h"
#include "hal/render/VertexBuffer.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t QuadBytes = sizeof(kCopyQuadVertices);
// Standard presets a copy uses.
constexpr std::size_t NearestClampSampler = 1;
constexpr std::size_t LinearClampSampler = 4;
constexpr std::size_t DepthAlwaysWrite = 3;
constexpr std::size_t DepthOff = 6;

const UniformName ViewportLookupScaleName("uViewportLookupScale");
const UniformName ColourTextureName("uColourTexture");
const UniformName DepthTextureName("uDepthTexture");

// Reduces a texture to the plain facts CopyShaderTexts::Plan decides on. A null texture yields a
// default CopySource; one that exists but has no GL name is present with hasGlTexture false, so
// the plan can tell the two apart.
CopySource Describe(const Texture* texture) {
    CopySource source;
    if (texture == nullptr) return source;
    source.present = true;
    source.hasGlTexture = texture->GlName() != 0;
    source.width = texture->Width();
    source.height = texture->Height();
    source.samples = static_cast<std::int32_t>(texture->Samples());
    return source;
}

// The quad in a static array buffer; false when GL made none.
bool FillQuad(GpuBuffer& quad, const char* label, std::uint32_t kind, std::uint32_t usage) {
    // A quad that already has a buffer is kept, so a second Create neither leaks the first buffer
    // nor uploads again.
    if (quad.name != 0) return true;
    const std::uint32_t name =
        BufferInterface::Create(quad, label, GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_STATIC_DRAW,
                                QuadBytes, 0, kCopyQuadVertices.data());
    quad.kind = kind;
    quad.size = quad.allocatedSize = QuadBytes;
    quad.usageFlags = usage;
    return name != 0;
}

bool BuildCopyProgram(ShaderProgram& program, StageTexts texts) {
    const VertexLayout& layout = CopyShaderTexts::Layout();
    return program.CreateFromSourceString(std::move(texts.vertex), std::move(texts.fragment),
                                          &layout.Attribute(0), layout.Count(), GuardUniformCache);
}

// Through VertexBuffer::Destroy: a vertex array made for a copy draw must
// not outlive the quad it reads.
void FreeQuad(GpuBuffer& quad, VertexInputBinding& input) {
    input.Clear();
    VertexBuffer::Destroy(quad);
}

}  // namespace

// Every slot gets its object here because Program() and Release dereference the slots without a
// null test.
TextureCopyShaders::TextureCopyShaders() {
    for (std::int32_t index = 0; index < CopyShaderCount; ++index) {
        m_programs[static_cast<std::size_t>(index)] =
            std::make_unique<ShaderProgram>(CopyShaderTexts::Name(index));
        m_programs[static_cast<std::size_t>(index)]->SetFlags(GuardUniformCache);
    }
}

TextureCopyShaders::~TextureCopyShaders() {
    Release();
}

bool TextureCopyShaders::Create() {
    const RenderDevice* const device = GetRenderDevice();
    if (device == nullptr) return false;
    bool result = FillQuad(m_quad, "TextureCopyShaders quad", DynamicBufferKind, 0);
    m_quad.RegisterWithContext();
    const GlslDialect dialect = GlslDialect::FromCaps(device->Caps());
    for (std::int32_t index = 0; index < CopyShaderCount; ++index) {
        // An unsupported program is passed over without turning the result false; its GL name
        // stays 0, which Copy answers with NoCopyDrawn.
        if (!CopyShaderTexts::IsAvailable(index, device->Caps())) continue;
        const bool built = BuildCopyProgram(Program(index), CopyShaderTexts::Build(index, dialect));
        // built is worked out before the &&, so one failed build does not keep the later programs
        // from being built.
        result = result && built;
    }
    return result;
}

void TextureCopyShaders::Release() {
    FreeQuad(m_quad, m_input);
    for (auto& program : m_programs) program->Release();
}

std::int32_t TextureCopyShaders::Copy(GlStateCache& state, Texture* colour, Texture* depth,
                                      RenderTarget* target, std::uint32_t flags,
                                      std::uint32_t targetWidth, std::uint32_t targetHeight,
                                      const Viewport* viewports, std::size_t viewportCount) {
    const StandardStates* const presets = GetStandardStates();
    if (presets == nullptr) return NoCopyDrawn;
    // Without a target, or with one that has no depth texture, the plan receives depth format 0.
    Texture* const targetDepth = target != nullptr ? target->GetDepthStencilTexture() : nullptr;
    const TextureCopyPlan plan =
        CopyShaderTexts::Plan(flags, Describe(colour), Describe(depth), targetWidth, targetHeight,
                              targetDepth != nullptr ? targetDepth->Format() : 0);
    if (!plan.draw) return NoCopyDrawn;
    ShaderProgram& program = Program(plan.program);
    // Waits before the name is tested and the uniforms are looked up. A program without a GL name
    // ends the copy here, before any state has been changed.
    program.WaitUntilReady();
    if (program.GlName() == 0) return NoCopyDrawn;

    PipelineBinding pipeline;
    pipeline.program = &program;
    pipeline.blend = &presets->blend[0];
    pipeline.raster = &presets->raster[0];
    pipeline.depthStencil = &presets->depthStencil[plan.bindDepth ? DepthAlwaysWrite : DepthOff];
    // List index 0 is the colour source, 1 the depth source.
    pipeline.textures.push_back(TextureBinding{plan.bindColour ? colour : nullptr,
                                               &presets->samplers[LinearClampSampler],
                                               program.GetUniformLocation(ColourTextureName)});
    // Depth is read with the nearest preset: averaging neighbouring depths would give values that
    // belong to no surface. The colour entry above is pushed even when its texture is null, which
    // keeps depth at index 1.
    if (plan.bindDepth) {
        pipeline.textures.push_back(TextureBinding{depth, &presets->samplers[NearestClampSampler],
                                                   program.GetUniformLocation(DepthTextureName)});
    }

    state.BindRenderTarget(target);
    state.SetViewports(viewports, viewportCount);
    // A scissor rectangle left by an earlier draw would clip the quad, so it is switched off.
    state.SetScissor(false, 0, 0, 0, 0);
    state.ApplyPipeline(&pipeline);
    if (plan.bindDepth) {
        // The uniform and the clear come after ApplyPipeline: glUniform writes to the program in
        // use, and glClear obeys the depth write mask.
        const std::int32_t scale = program.GetUniformLocation(ViewportLookupScaleName);
        program.SetUniform4f(scale, plan.viewportLookupScale[0], plan.viewportLookupScale[1],
                             plan.viewportLookupScale[2], plan.viewportLookupScale[3]);
        state.ClearDepthStencil(1.0f, 0,
                                ClearDepthFlag | (plan.clearStencil ? ClearStencilFlag : 0u));
    }
    GpuBuffer* const buffers[] = {&m_quad};
    m_input.SetLayout(&CopyShaderTexts::Layout(), 1, buffers);
    state.BindVertexInput(&m_input);
    state.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return plan.program;
}

StorageCopyShaders::StorageCopyShaders() {
    for (auto& program : m_programs) {
        program = std::make_unique<ShaderProgram>();
        program->SetFlags(GuardUniformCache);
    }
}

StorageCopyShaders::~StorageCopyShaders() {
    Release();
}

bool StorageCopyShaders::Create() {
    if (m_created) return true;
    const RenderDevice* const device = GetRenderDevice();
    if (device == nullptr || !device->Caps().storageBuffers) return false;
    m_created = true;
    bool result =
        FillQuad(m_quad, "StorageCopyShaders quad", StaticBufferKind, BufferUsageCreatorMark);
    const GlslDialect dialect = GlslDialect::FromCaps(device->Caps());
    for (std::int32_t index = 0; index < StorageCopyCount; ++index) {
        const bool built =
            BuildCopyProgram(Program(index), CopyShaderTexts::BuildStorage(index, dialect));
        result = result && built;
    }
    return result;
}

void StorageCopyShaders::Release() {
    FreeQuad(m_quad, m_input);
    for (auto& program : m_programs) program->Release();
    // Lets the next Create build the set again instead of returning at its first test.
    m_created = false;
}

}  // namespace mrth::render
