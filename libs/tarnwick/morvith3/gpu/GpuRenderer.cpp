/*
 * Builds and tears down the renderer's GL resources and exchanges the two frame records between
 * the logic and main threads. Construction prepares only what needs no context: vertex layouts,
 * stencil states, reserved lists and the published instance pointer. CreateResources then builds
 * programs and textures from those layouts once a main context exists, and DestroyResources undoes
 * that and drops the hosted worker and engine context. SwapFrames runs once per frame at the
 * barrier; it exchanges pointers, so whatever one thread leaves in its record reaches the other
 * without copying.
 */
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

#include <atomic>
#include <utility>

#include "hal/render/BufferInterface.h"
#include "hal/render/ClientShaderStore.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/StandardStates.h"
#include "hal/render/VertexBuffer.h"
#include "hal/render/VertexAttributeDesc.h"
#include "tarnwick/morvith3/cache/RendererCacheWorker.h"
#include "tarnwick/morvith3/gpu/EngineContext.h"

namespace mrth::tarnwick {
namespace {

// Stored with release and loaded with acquire, so a thread that gets the pointer from Instance
// also sees the members the constructor filled before publishing it.
std::atomic<GpuRenderer*> s_instance{nullptr};

// Store ids of the renderer's shader files.
enum ClientShaderFile : std::int32_t {
    QuadVs = 1,
    TriangleFs = 2,
    TriangleVs = 3,
    UiFs = 4,
    UiBilinearFs = 5,
    UiLanczos2Fs = 6
};

// Vertex format codes of the render device.
constexpr std::uint32_t Float2Format = 1;
constexpr std::uint32_t Short4Format = 16;
constexpr std::uint32_t UShort2Format = 18;
constexpr std::uint32_t Short2Format = 14;

bool HasMainContext() {
    const render::RenderDevice* const device = render::GetRenderDevice();
    return device != nullptr && device->MainContext() != nullptr;
}

// Releases the old program first, so it can run again on a program that is already built. The
// layout hands out attributes one at a time and the build wants a contiguous array, hence the
// temporary vector.
void BuildProgram(render::ShaderProgram& program, const render::VertexLayout& layout,
                  std::int32_t vertexFile, std::int32_t fragmentFile) {
    program.Release();
    std::vector<render::VertexAttributeDesc> attributes;
    for (std::size_t i = 0; i < layout.Count(); ++i) attributes.push_back(layout.Attribute(i));
    // A failed build is reported by the device; drawing with it does nothing.
    (void)program.CreateFromSourceString(
        render::ClientShaderStore::CreateShaderSource(vertexFile),
        render::ClientShaderStore::CreateShaderSource(fragmentFile), attributes.data(),
        attributes.size(), 0);
}

std::unique_ptr<render::Texture> MakeArgbTexture(std::int32_t width, std::int32_t height,
                                                 const std::uint32_t* texels) {
    render::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = height;
    desc.format = GpuRenderer::ArgbFormat;
    auto texture = std::make_unique<render::Texture>();
    // One mip level only. The array is local, so it has to outlive just the Create2D call below;
    // null texels pass no levels and a byte count of 0.
    const void* const levels[1] = {texels};
    // Widened before multiplying, so the product is not formed in 32 bits. The 2048 x 2048 atlas
    // comes to 16,777,216 bytes. The caller's texels must cover all of it, as nothing here knows
    // their length.
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (!texture->Create2D(
            desc, texels != nullptr ? render::TextureLevels(levels) : render::TextureLevels(),
            texels != nullptr ? bytes : 0)) {
        return nullptr;
    }
    // Nearest texels, clamped at the edges.
    texture->SetSamplerState(render::EnsureStandardStates().samplers[1]);
    return texture;
}

}  // namespace

GpuRenderer::GpuRenderer(Application& application)
    : m_application(application), m_shaderLibrary(ShaderProgramTable::Global()) {
    const render::VertexAttributeDesc ui[] = {
        render::VertexAttributeDesc::Make(0, "aPosition", Float2Format, false, 0, 0)};
    (void)m_uiLayout.SetAttributes(ui);
    const render::VertexAttributeDesc scene[] = {
        render::VertexAttributeDesc::Make(0, "aPosition_Atlas", Short4Format, false, 0, 0),
        render::VertexAttributeDesc::Make(0, "aColour", UShort2Format, true, 10, 0),
        render::VertexAttributeDesc::Make(0, "aTextureUV", Short2Format, false, 5, 0)};
    (void)m_sceneLayout.SetAttributes(scene);
    // Two floats per vertex: 786,432 bytes / 8 gives 98,304 vertices, so 196,608 floats are
    // reserved, exactly what one UI vertex buffer holds.
    for (std::vector<float>& staging : m_uiStaging) staging.reserve(UiVertexCapacity * 2);
    FillBatchStates();
    for (GpuFrameRecord& record : m_records) record.reserveLists();
    for (std::vector<DrawBatch>& batches : m_batches) batches.reserve(128);
    // The worker is made later: the context gets the empty pointer.
    m_engineContext = std::make_unique<EngineContext>(m_cacheWorker.get(), nullptr, nullptr, 1, 0,
                                                      std::span<const std::int32_t>());
    // Published last, so Instance never returns a renderer whose layouts, states and records are
    // still being filled.
    s_instance.store(this, std::memory_order_release);
}

void GpuRenderer::StartCacheWorker(const GameProfile& profile) {
    // The old worker is destroyed before the new one is constructed; assignment alone would have
    // both alive for a moment.
    m_cacheWorker.reset();
    m_cacheWorker = std::make_unique<RendererCacheWorker>(profile);
}

GpuRenderer::~GpuRenderer() {
    // The device goes with the handle: its MixerWorker and stream decoders
    // are joined here.
    m_audioOutput.Stop();
    // Clears the instance only while it still names this renderer, so one published later stays. A
    // failed exchange overwrites its expected value, hence the local copy.
    GpuRenderer* self = this;
    s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

GpuRenderer* GpuRenderer::Instance() {
    return s_instance.load(std::memory_order_acquire);
}

void GpuRenderer::FillBatchStates() {

    for (std::size_t kind = 0; kind < m_batchStates.size(); ++kind) {
        render::DepthStencilState& state = m_batchStates[kind];
        state.depthTest = 1;
        state.depthClip = 1;
        state.depthWrite = 0;
        // Depth always passes and is never written, so among overlapping triangles the later one
        // covers the earlier.
        state.depthFunction = GL_ALWAYS;
        state.depthBoundsTest = 0;
        state.stencilReadMask = 0xFF;
        state.stencilWriteMask = 0xFF;
        // Marking writes this reference, 1, and kinds 3 and 4 compare against it: a pixel holding
        // 1 is inside the mark, any other value outside.
        state.stencilReference = 1;
        // Back faces pass and leave the stencil alone, so marking and masking act on front-facing
        // triangles only.
        state.back = render::StencilFace{GL_KEEP, GL_KEEP, GL_KEEP, GL_ALWAYS};
        state.stencilTest = kind == 0 ? 0 : 1;
    }
    // 1 draws and marks, 2 marks only, 3 draws inside the mark, 4 outside.
    m_batchStates[0].front = render::StencilFace{GL_KEEP, GL_KEEP, GL_KEEP, GL_ALWAYS};
    m_batchStates[1].front = render::StencilFace{GL_KEEP, GL_KEEP, GL_REPLACE, GL_ALWAYS};
    // GL_NEVER fails each front-facing fragment, so no colour is written, but the stencil-fail
    // operation still stores the reference.
    m_batchStates[2].front = render::StencilFace{GL_REPLACE, GL_KEEP, GL_KEEP, GL_NEVER};
    m_batchStates[3].front = render::StencilFace{GL_KEEP, GL_KEEP, GL_KEEP, GL_EQUAL};
    m_batchStates[4].front = render::StencilFace{GL_KEEP, GL_KEEP, GL_KEEP, GL_NOTEQUAL};
}

void GpuRenderer::CreatePrograms() {
    BuildProgram(m_uiProgram, m_uiLayout, QuadVs, UiFs);
    BuildProgram(m_uiLanczosProgram, m_uiLayout, QuadVs, UiLanczos2Fs);
    BuildProgram(m_uiBilinearProgram, m_uiLayout, QuadVs, UiBilinearFs);
    for (render::GpuBuffer& buffer : m_uiVertexBuffers) {
        // Dropped before being made again, so a repeated CreateResources does not leak the earlier
        // buffers.
        render::VertexBuffer::Destroy(buffer);
        (void)render::BufferInterface::Create(buffer, "UI vertices", GL_ARRAY_BUFFER,
                                              GL_STATIC_DRAW, GL_DYNAMIC_DRAW, UiVertexBufferBytes,
                                              render::BufferCreateDynamic, nullptr);
    }
    BuildProgram(m_triangleProgram, m_sceneLayout, TriangleVs, TriangleFs);
}

void GpuRenderer::CreateTextures() {
    // The atlas starts opaque white: tile 0 stays so, and a face with atlas
    // slot 0 shows its plain palette colour.
    const std::vector<std::uint32_t> white(static_cast<std::size_t>(AtlasSize) * AtlasSize,
                                           0xFFFFFFFFu);
    m_atlas = MakeArgbTexture(AtlasSize, AtlasSize, white.data());
    m_atlasOpacity.reset();
    // A held scene records this count, so one drawn with the previous textures no longer matches
    // and is drawn again.
    ++m_sceneTexturesVersion;
    // 65,536 entries equal the table's 128 x 512 texels. The sizes must change together, since the
    // upload length comes from the width and height.
    const std::vector<std::uint32_t> zeros(PaletteEntries, 0u);
    m_colourTable = MakeArgbTexture(ColourTableWidth, ColourTableHeight, zeros.data());
}

void GpuRenderer::CreateResources() {
    // Whatever was drawn before, nothing of it is held now.
    m_keepsLastPicture = false;
    m_windowPictureDrawn = false;
    if (HasMainContext()) {
        CreatePrograms();
        CreateTextures();
    }
    // Set last, so a thread that sees IsReady true also sees the resources made above.
    SetReady(true);
}

void GpuRenderer::DestroyResources() {
    SetReady(false);
    m_keepsLastPicture = false;
    m_windowPictureDrawn = false;
    bool released = false;
    for (render::ShaderProgram* program :
         {&m_uiProgram, &m_uiLanczosProgram, &m_uiBilinearProgram, &m_triangleProgram}) {
        // The Release call stands left of the or on purpose: with the operands the other way
        // round, the first success would short-circuit and leave the remaining programs
        // unreleased.
        released = program->Release() != render::ShaderProgram::None || released;
    }
    for (render::GpuBuffer& buffer : m_uiVertexBuffers) {
        released = buffer.name != 0 || released;
        render::VertexBuffer::Destroy(buffer);
    }
    for (std::size_t side = 0; side < m_uiFramebuffers.size(); ++side) {
        released = m_uiFramebuffers[side] != 0 || released;
        ReleaseUiFramebuffer(side);
        m_uiCopies[side].clear();
    }
    for (std::unique_ptr<render::Texture>* texture :
         {&m_atlas, &m_colourTable, &m_uiTextures[0], &m_uiTextures[1]}) {
        released = *texture != nullptr || released;
        texture->reset();
    }
    for (std::vector<float>& staging : m_uiStaging) staging.clear();
    // Sizes, names and pointers are read before each destroy call, because afterwards they no
    // longer tell whether anything was held.
    released =
        m_sceneBuffers[0].size() + m_sceneBuffers[1].size() + m_freeBuffers.size() != 0 || released;
    DestroySceneBuffers();
    released = m_unpackBuffers[0].name != 0 || m_unpackBuffers[1].name != 0 || released;
    DestroyUnpackBuffers();
    released = m_sceneTarget != nullptr || m_keptScene != nullptr || released;
    ReleaseSceneTarget();
    ReleaseKeptScene();
    // Taken before it is deleted (which stops and joins its task), so a
    // second call deletes nothing.
    std::unique_ptr<DornWorkerThread> worker = std::move(m_cacheWorker);
    released = worker != nullptr || released;
    worker.reset();
    // CreateResources makes neither the worker nor this context again, so both stay gone after a
    // later call to it.
    std::unique_ptr<EngineContext> context = std::move(m_engineContext);
    released = context != nullptr || released;
    context.reset();
    // Counts calls that released something, not single resources.
    if (released) ++m_resourceReleases;
}

// Example: A is presenting and B is recording 300 commands. Afterwards B is presented, and A is
// recorded with previousCommandCount 300 and an empty command list that keeps its capacity.
void GpuRenderer::SwapFrames() {
    // The logic thread sees what its requests will make of the window at
    // once, before the main thread has applied them.
    PredictWindowState(m_recording->requests, m_presenting->window);
    // Read before the exchange, while m_recording still names the record that holds the request.
    const bool sizeRequested = (m_recording->requests.flags & WindowRequests::Size) != 0;
    std::swap(m_recording, m_presenting);
    m_recording->sizeRequestInFlight = sizeRequested ? 1 : 0;
    m_recording->previousCommandCount = m_presenting->commands.size();
    m_recording->modelCacheFigure = m_modelCache.size();
    m_recording->commands.clear();
    // The tags found for the frame just shown now sit in the recording record, where the logic
    // thread reads them. Only the record about to be built is emptied.
    m_presenting->pickedTags.clear();
    const render::RenderDevice* const device = render::GetRenderDevice();
    const render::ImmediateRenderContext* const context =
        device != nullptr ? device->MainContext() : nullptr;
    m_recording->windowDrawable = context != nullptr && !context->IsShuttingDown() ? 1 : 0;
}

}  // namespace mrth::tarnwick
