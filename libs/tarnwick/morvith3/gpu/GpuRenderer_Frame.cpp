// The per-frame step on the main thread: the canvas upload, the targets
// sized to the frame, and the draw of the presented frame.
#include <algorithm>

#include "hal/render/BufferInterface.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/StandardStates.h"
#include "platform/AppWindow.h"
#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {
namespace {

// Standard preset indices: source-alpha blending, none; no depth test or write;
// filled, no culling, no multisampling; nearest clamped sampling.
constexpr std::size_t AlphaBlendPreset = 2;
constexpr std::size_t OpaqueBlendPreset = 0;
constexpr std::size_t NoDepthPreset = 6;
constexpr std::size_t NoCullPreset = 4;
constexpr std::size_t PointSamplerPreset = 1;
// 24-bit RGB: the multisampled scene's colour.
constexpr std::uint32_t SceneColourFormat = 16;

render::ImmediateRenderContext* MainContext() {
    render::RenderDevice* const device = render::GetRenderDevice();
    return device != nullptr ? device->MainContext() : nullptr;
}

// A colour texture, a depth texture of its size and samples, and a target
// holding both.
struct SceneTextures {
    std::unique_ptr<render::Texture> colour;
    std::unique_ptr<render::Texture> depth;
    std::shared_ptr<render::RenderTarget> target;
};

// The colour texture as desc gives it; false when any part fails.
bool CreateSceneTextures(render::TextureDesc desc, SceneTextures& out) {
    auto colour = std::make_unique<render::Texture>();
    auto depth = std::make_unique<render::Texture>();
    if (!colour->Create2D(desc)) return false;
    desc.uploadLayout = false;
    desc.format = render::DepthStencilFormat;
    if (!depth->Create2D(desc)) return false;
    colour->SetSamplerState(render::EnsureStandardStates().samplers[PointSamplerPreset]);
    std::shared_ptr<render::RenderTarget> target = render::RenderTarget::Create();
    target->InitEmpty();
    if (!target->SetColourTarget(colour.get()) || !target->SetDepthAttachment(depth.get())) {
        target->Destroy();
        return false;
    }
    out.colour = std::move(colour);
    out.depth = std::move(depth);
    out.target = std::move(target);
    return true;
}

}  // namespace

void GpuRenderer::SetSkyColour(const float rgba[4]) {
    std::copy(rgba, rgba + 4, m_skyColour);
}

void GpuRenderer::SetFog(float intensity, float startDistance) {
    m_fogIntensity = intensity;
    m_fogStartDistance = startDistance;
}

void GpuRenderer::SetCanvasPlacement(std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height) {
    m_canvasPlacement = Rect{x, y, width, height};
}

void GpuRenderer::SetSceneViewport(std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height) {
    m_sceneViewport = Rect{x, y, width, height};
}

void GpuRenderer::EnsureUiTargets(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    for (std::size_t side = 0; side < m_uiTextures.size(); ++side) {
        std::unique_ptr<render::Texture>& texture = m_uiTextures[side];
        if (texture != nullptr && texture->Width() == static_cast<std::uint32_t>(width) &&
            texture->Height() == static_cast<std::uint32_t>(height)) {
            continue;
        }
        texture.reset();
        ReleaseUiFramebuffer(side);
        m_uiShadows[side].Reset();
        render::TextureDesc desc;
        desc.width = static_cast<std::uint32_t>(width);
        desc.height = height;
        desc.format = ArgbFormat;
        // Kept as uploaded, so its opaque tiles copy to the window row by row.
        desc.uploadLayout = true;
        auto made = std::make_unique<render::Texture>();
        if (!made->Create2D(desc)) continue;
        made->SetSamplerState(render::EnsureStandardStates().samplers[PointSamplerPreset]);
        texture = std::move(made);
    }
    if (!m_usePixelUnpack) return;
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (bytes > 0xFFFFFFFFu) return;
    for (render::GpuBuffer& buffer : m_unpackBuffers) {
        if (buffer.name != 0 && buffer.size == bytes) continue;
        if (&buffer == &m_unpackBuffers[m_uiUpload] && m_mappedUnpack != nullptr) {
            (void)render::BufferInterface::Unmap(buffer, "Canvas pixels", GL_PIXEL_UNPACK_BUFFER);
            m_mappedUnpack = nullptr;
        }
        render::BufferInterface::Destroy(buffer, GL_PIXEL_UNPACK_BUFFER);
        (void)render::BufferInterface::Create(
            buffer, "Canvas pixels", GL_PIXEL_UNPACK_BUFFER, GL_STREAM_DRAW, GL_STREAM_DRAW,
            static_cast<std::uint32_t>(bytes), render::BufferCreateDynamic, nullptr);
    }
    // Every frame: each empty tile is zeroed again while this path is used.
    for (std::vector<std::uint8_t>& flags : m_tileFlags) flags.clear();
}

void GpuRenderer::ReleaseSceneTarget() {
    if (m_sceneTarget == nullptr) return;
    m_sceneTarget->Destroy();
    m_sceneTarget.reset();
    m_sceneColour.reset();
    m_sceneDepth.reset();
    m_heldScene = {};
}

void GpuRenderer::ReleaseKeptScene() {
    if (m_keptScene == nullptr) return;
    m_keptScene->Destroy();
    m_keptScene.reset();
    m_keptColour.reset();
    m_keptDepth.reset();
    m_heldScene = {};
}

void GpuRenderer::SetKeepsScene(bool on) {
    m_keepsScene = on;
    if (!on) ReleaseKeptScene();
}

void GpuRenderer::CopyKeptScene(const render::RenderTarget& target, std::int32_t width,
                                std::int32_t height) {
    // The viewport's rectangle within the window, from the top: the scene
    // drew nothing else. The target holds it upside down, as the window's
    // memory does, so turned over again it is a plain copy of rows.
    const Rect& view = m_sceneViewport;
    const std::int32_t left = std::max(view.x, 0);
    const std::int32_t right = std::min(view.x + view.width, width);
    const std::int32_t top = std::max(view.y, 0);
    const std::int32_t bottom = std::min(view.y + view.height, height);
    if (left >= right || top >= bottom) return;
    GLint previous = 0;
    render::gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    render::gl.BindFramebuffer(GL_READ_FRAMEBUFFER, target.FramebufferName());
    render::gl.BlitFramebuffer(left, top, right, bottom, left, height - top, right, height - bottom,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
    render::gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

render::RenderTarget* GpuRenderer::EnsureKeptScene(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (m_keptScene != nullptr && m_keptColour->Width() == static_cast<std::uint32_t>(width) &&
        m_keptColour->Height() == static_cast<std::uint32_t>(height)) {
        return m_keptScene.get();
    }
    ReleaseKeptScene();
    render::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = height;
    // The window's own texel layout: the copy is then a plain row copy.
    desc.format = ArgbFormat;
    desc.uploadLayout = true;
    SceneTextures made;
    if (!CreateSceneTextures(desc, made)) return nullptr;
    m_keptColour = std::move(made.colour);
    m_keptDepth = std::move(made.depth);
    m_keptScene = std::move(made.target);
    return m_keptScene.get();
}

void GpuRenderer::EnsureSceneTarget(std::int32_t width, std::int32_t height) {
    m_sceneWidth = width;
    m_sceneHeight = height;
    // Without multisampling, or without a scene, the scene has no target of
    // its own: it goes straight to the back buffer.
    if (m_lastSceneOff != 0 || !m_multisample || width <= 0 || height <= 0 ||
        MainContext() == nullptr) {
        ReleaseSceneTarget();
        return;
    }
    const auto samples = static_cast<std::uint32_t>(m_sampleCount);
    if (m_sceneTarget != nullptr && m_sceneColour->Width() == static_cast<std::uint32_t>(width) &&
        m_sceneColour->Height() == static_cast<std::uint32_t>(height) &&
        m_sceneColour->Samples() == samples) {
        return;
    }
    ReleaseSceneTarget();
    // The multisampled target keeps the scene from here on.
    ReleaseKeptScene();
    render::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = height;
    desc.samples = samples;
    desc.format = SceneColourFormat;
    SceneTextures made;
    if (!CreateSceneTextures(desc, made)) return;
    m_sceneColour = std::move(made.colour);
    m_sceneDepth = std::move(made.depth);
    m_sceneTarget = std::move(made.target);
}

void GpuRenderer::GetSceneSize(std::int32_t& width, std::int32_t& height) const {
    if (m_presenting->sceneOff == 0 && m_sceneTarget != nullptr) {
        width = static_cast<std::int32_t>(m_sceneColour->Width());
        height = static_cast<std::int32_t>(m_sceneColour->Height());
        return;
    }
    width = m_sceneWidth;
    height = m_sceneHeight;
}

void GpuRenderer::ReleaseUiFramebuffer(std::size_t side) {
    std::uint32_t& name = m_uiFramebuffers[side];
    if (name != 0 && render::gl.DeleteFramebuffers != nullptr && MainContext() != nullptr) {
        render::gl.DeleteFramebuffers(1, &name);
    }
    name = 0;
}

bool GpuRenderer::CanvasFillsWindow(std::int32_t width, std::int32_t height) const {
    const render::Texture* const texture = m_uiTextures[m_uiDraw].get();
    // A layer hidden or never uploaded has neither copies nor vertices.
    if (texture == nullptr || (m_uiCopies[m_uiDraw].empty() && m_uiStaging[m_uiDraw].empty()))
        return false;
    if (static_cast<std::int32_t>(texture->Width()) != width ||
        static_cast<std::int32_t>(texture->Height()) != height ||
        !(m_canvasPlacement == Rect{0, 0, width, height})) {
        return false;
    }
    return m_uiOpaque[m_uiDraw][1] && CanvasCopies(width, height);
}

bool GpuRenderer::CanvasCopies(std::int32_t width, std::int32_t height) const {
    const render::ImmediateRenderContext* const context = MainContext();
    if (context == nullptr || context->IsThreaded() || render::gl.BlitFramebuffer == nullptr ||
        render::gl.FramebufferTexture2D == nullptr) {
        return false;
    }
    if (m_canvasPlacement.width != width || m_canvasPlacement.height != height) return false;
    std::int32_t sceneWidth = 0;
    std::int32_t sceneHeight = 0;
    GetSceneSize(sceneWidth, sceneHeight);
    // UiPass's choice: a filter only where the canvas is scaled up.
    return sceneWidth <= 0 || sceneHeight <= 0 || (width >= sceneWidth && height >= sceneHeight);
}

void GpuRenderer::UploadDirtyTiles(const std::uint32_t* pixels) {
    render::Texture* const texture = m_uiTextures[m_uiUpload].get();
    if (texture == nullptr || pixels == nullptr) return;
    m_uiCopies[m_uiUpload].clear();
    m_uiStaging[m_uiUpload].clear();
    if (m_usePixelUnpack) {
        m_uiOpaque[m_uiUpload] = {false, false};
        UploadTiles(pixels, static_cast<std::int32_t>(texture->Width()),
                    static_cast<std::int32_t>(texture->Height()));
        return;
    }
    const auto width = static_cast<std::int32_t>(texture->Width());
    m_uiShadows[m_uiUpload].Update(pixels, width, static_cast<std::int32_t>(texture->Height()),
                                   m_changedRects);
    // Narrower rectangles are read out of the canvas's rows.
    bool rowLength = false;
    for (const Rect& rect : m_changedRects) {
        if (rect.width != width && !rowLength) {
            render::gl.PixelStorei(GL_UNPACK_ROW_LENGTH, width);
            rowLength = true;
        }
        texture->UpdateRegion(
            0, rect.x, rect.y, static_cast<std::uint32_t>(rect.width),
            static_cast<std::uint32_t>(rect.height), ArgbFormat,
            pixels + static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(rect.x));
    }
    if (rowLength) render::gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The canvas is drawn where it holds anything: transparent black adds
    // nothing over the scene, and every pixel drawn costs.
    const float invWidth = 1.0f / static_cast<float>(width);
    const float invHeight = 1.0f / static_cast<float>(texture->Height());
    std::vector<float>& staging = m_uiStaging[m_uiUpload];
    CanvasShadow& shadow = m_uiShadows[m_uiUpload];
    m_uiOpaque[m_uiUpload] = {shadow.ContentDrawsOpaque(false), shadow.ContentDrawsOpaque(true)};
    // Opaque tiles of an unscaled canvas are copied, which shows the same
    // pixels: a plain row copy where drawing them shades every pixel.
    const bool copies = CanvasCopies(width, static_cast<std::int32_t>(texture->Height()));
    if (copies) m_uiCopies[m_uiUpload] = shadow.SolidRects();
    for (const Rect& rect : copies ? shadow.MixedRects() : shadow.ContentRects()) {
        if (staging.size() + 12 > UiVertexCapacity * 2) break;
        const float x0 = static_cast<float>(rect.x) * invWidth;
        const float x1 = static_cast<float>(rect.x + rect.width) * invWidth;
        const float yTop = 1.0f - static_cast<float>(rect.y) * invHeight;
        const float yBottom = 1.0f - static_cast<float>(rect.y + rect.height) * invHeight;
        const float quad[12] = {x0, yTop, x0, yBottom, x1, yBottom,
                                x0, yTop, x1, yBottom, x1, yTop};
        staging.insert(staging.end(), std::begin(quad), std::end(quad));
    }
}

void GpuRenderer::ToggleSceneSelectors() {
    std::swap(m_sceneDraw, m_sceneBuild);
}

void GpuRenderer::FinishUpload() {
    if (m_mappedUnpack != nullptr) {
        render::GpuBuffer& unpack = m_unpackBuffers[m_uiUpload];
        (void)render::BufferInterface::Unmap(unpack, "Canvas pixels", GL_PIXEL_UNPACK_BUFFER);
        m_mappedUnpack = nullptr;
        if (render::Texture* const texture = m_uiTextures[m_uiUpload].get()) {
            render::gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack.name);
            // Null: the bound buffer's start.
            texture->UpdateRegion(0, 0, 0, texture->Width(), texture->Height(), ArgbFormat,
                                  nullptr);
            render::gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        }
    }
    const std::vector<float>& staging = m_uiStaging[m_uiUpload];
    render::GpuBuffer& buffer = m_uiVertexBuffers[m_uiUpload];
    if (!staging.empty() && buffer.name != 0) {
        const std::size_t bytes =
            std::min<std::size_t>(staging.size() * sizeof(float), UiVertexBufferBytes) & ~7u;
        (void)render::BufferInterface::Update(buffer, "UI vertices", GL_ARRAY_BUFFER,
                                              GL_DYNAMIC_DRAW, 0, static_cast<std::uint32_t>(bytes),
                                              staging.data(),
                                              render::BufferUpdateType::InvalidateBuffer);
    }
    std::swap(m_uiDraw, m_uiUpload);
    m_keepsLastPicture = true;
}

void GpuRenderer::HideCanvasLayer() {
    m_uiStaging[m_uiDraw].clear();
    m_uiCopies[m_uiDraw].clear();
    m_keepsLastPicture = false;
}

std::uint64_t GpuRenderer::PictureLosses() const {
    const AppWindow* const window = m_application.GetWindow();
    return window != nullptr ? window->PictureLosses() : 0;
}

bool GpuRenderer::WindowShowsLastPicture() const {
    const render::ImmediateRenderContext* const context = MainContext();
    if (!m_windowPictureDrawn || context == nullptr) return false;
    return static_cast<std::int32_t>(context->Gl().Width()) == m_drawnWidth &&
           static_cast<std::int32_t>(context->Gl().Height()) == m_drawnHeight &&
           PictureLosses() == m_drawnPictureLosses;
}

void GpuRenderer::UploadColourTable(std::span<const std::uint32_t> palette) {
    if (m_colourTable == nullptr || palette.size() < PaletteEntries) return;
    m_colourTable->UpdateRegion(0, 0, 0, ColourTableWidth, ColourTableHeight, ArgbFormat,
                                palette.data());
    ++m_sceneTexturesVersion;
}

void GpuRenderer::UploadAtlasTile(std::int32_t tile, const std::uint32_t* pixels) {
    // Tile 0 stays the atlas's white fill.
    if (m_atlas == nullptr || pixels == nullptr || tile <= 0 || tile >= AtlasTiles) return;
    m_atlasOpacity.setTile(tile, pixels);
    ++m_sceneTexturesVersion;
    m_atlas->UpdateRegion(0, (tile % AtlasColumns) * AtlasTileSize,
                          (tile / AtlasColumns) * AtlasTileSize, AtlasTileSize, AtlasTileSize,
                          ArgbFormat, pixels);
}

void GpuRenderer::DrawFrame() {
    render::ImmediateRenderContext* const context = MainContext();
    if (context == nullptr || !context->InFrame()) return;
    const auto width = static_cast<std::int32_t>(context->Gl().Width());
    const auto height = static_cast<std::int32_t>(context->Gl().Height());
    context->SetRenderTarget(nullptr);
    const render::Viewport whole{0, 0, width, height, 0.0f, 1.0f};
    context->SetViewports(&whole, 1);
    const GpuFrameRecord& record = *m_presenting;
    const bool sceneDraws = record.sceneOff == 0 && ScenePassDraws();
    // The scene's own target: the multisampled one, else the kept one.
    render::RenderTarget* target = m_sceneTarget.get();
    if (target == nullptr && sceneDraws && m_keepsScene) {
        target = EnsureKeptScene(width, height);
    }
    // Only the scene reads the back buffer's depth (the canvas layer does
    // not test it), so a frame drawing no scene there leaves it. Stencil
    // goes with depth: a stencil group clears it before use anyway, and a
    // combined clear is a plain fill where depth alone must keep every
    // pixel's stencil bits (a software rasteriser's dearest pass).
    if (sceneDraws && target == nullptr) {
        context->ClearDepthStencil(1.0f, render::ClearDepthFlag | render::ClearStencilFlag);
    }
    // Cleared to transparent black and nothing drawn over it.
    m_uiOverTransparent = record.sceneOff == 0 && record.useSkyColour == 0 &&
                          m_sceneTarget == nullptr && !ScenePassDraws();
    // Over that, a canvas filling the back buffer unscaled that shows the
    // same copied as drawn is the whole picture: copied whole, it leaves
    // nothing of the clear, which is not made.
    const bool canvasIsPicture = m_uiOverTransparent && record.uiVisible != 0 &&
                                 CanvasFillsWindow(width, height);
    if (record.sceneOff == 0) {
        static constexpr float Transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float* const clear = record.useSkyColour != 0 ? m_skyColour : Transparent;
        if (!canvasIsPicture) context->ClearColour(clear);
        if (target != nullptr) {
            HeldScene scene;
            scene.target = target;
            scene.version = m_sceneVersions[m_sceneDraw];
            scene.texturesVersion = m_sceneTexturesVersion;
            scene.view = m_sceneViewport;
            scene.width = width;
            scene.height = height;
            scene.skyClear = record.useSkyColour != 0;
            std::copy(m_skyColour, m_skyColour + 4, scene.sky);
            scene.fog[0] = m_fogIntensity;
            scene.fog[1] = m_fogStartDistance;
            std::copy(m_sceneInvViewport, m_sceneInvViewport + 2, scene.invViewport);
            std::copy(m_sceneOriginShift, m_sceneOriginShift + 2, scene.originShift);
            // What the target holds is this scene already: copied again,
            // not drawn.
            if (!(scene == m_heldScene) || !sceneDraws) {
                context->SetRenderTarget(target);
                context->ClearColour(clear);
                context->ClearDepthStencil(1.0f, render::ClearDepthFlag | render::ClearStencilFlag);
                ScenePass(*context, target);
                m_heldScene = sceneDraws ? scene : HeldScene{};
            }
            context->SetScissor(false, 0, 0, 0, 0);
            context->SetRenderTarget(nullptr);
            if (target == m_sceneTarget.get()) {
                m_blitX = m_sceneViewport.x;
                m_blitY = height - m_sceneViewport.y - m_sceneViewport.height;
                context->BlitRenderTarget(target, render::BlitColour,
                                          render::BlitRegion{m_blitX, m_blitY});
            } else {
                CopyKeptScene(*target, width, height);
            }
        } else {
            ScenePass(*context, nullptr);
        }
    }
    if (canvasIsPicture) {
        m_wholeCanvas.assign(1, Rect{0, 0, width, height});
        CopyCanvasTiles(*context, m_wholeCanvas);
    } else if (record.uiVisible != 0) {
        UiPass(*context);
    }
    m_windowPictureDrawn = true;
    m_drawnWidth = width;
    m_drawnHeight = height;
    m_drawnPictureLosses = PictureLosses();
}

render::ShaderProgram& GpuRenderer::UiProgramFor(std::int32_t mode) {
    if (mode == 1) return m_uiBilinearProgram;
    if (mode == 2) return m_uiLanczosProgram;
    return m_uiProgram;
}

void GpuRenderer::UiPass(render::ImmediateRenderContext& context) {
    render::Texture* const texture = m_uiTextures[m_uiDraw].get();
    const std::vector<float>& staging = m_uiStaging[m_uiDraw];
    if (texture == nullptr) return;
    if (staging.empty()) {
        CopyCanvasTiles(context, m_uiCopies[m_uiDraw]);
        return;
    }
    const auto textureWidth = static_cast<std::int32_t>(texture->Width());
    const auto textureHeight = static_cast<std::int32_t>(texture->Height());
    std::int32_t sceneWidth = 0;
    std::int32_t sceneHeight = 0;
    GetSceneSize(sceneWidth, sceneHeight);
    if (sceneWidth <= 0 || sceneHeight <= 0) {
        sceneWidth = textureWidth;
        sceneHeight = textureHeight;
    }
    // No filter where the canvas is not scaled up.
    const std::int32_t mode =
        textureWidth >= sceneWidth && textureHeight >= sceneHeight ? 0 : m_uiScalingMode;
    render::ShaderProgram& program = UiProgramFor(mode);
    if (program.GetState() != render::ShaderProgram::Ready) return;

    const render::StandardStates& presets = render::EnsureStandardStates();
    render::DrawCall call;
    render::GpuBuffer* const buffer = &m_uiVertexBuffers[m_uiDraw];
    call.VertexInput().SetLayout(&m_uiLayout, 1, &buffer);
    render::PipelineBinding& pipeline = call.Pipeline();
    pipeline.program = &program;
    // Unscaled and nearest-sampled, a canvas with no partly transparent
    // pixel over what blending leaves as it is draws the same unblended,
    // and a software rasteriser then need not read the back buffer.
    const bool opaque = mode == 0 && m_uiOpaque[m_uiDraw][m_uiOverTransparent ? 1 : 0];
    pipeline.blend = &presets.blend[opaque ? OpaqueBlendPreset : AlphaBlendPreset];
    pipeline.depthStencil = &presets.depthStencil[NoDepthPreset];
    pipeline.raster = &presets.raster[NoCullPreset];
    pipeline.textures.push_back(render::TextureBinding{
        texture, &presets.samplers[PointSamplerPreset], program.GetUniformLocation("uUITexture")});
    render::RenderPassState& pass = call.Pass();
    const auto backHeight = static_cast<std::int32_t>(context.Gl().Height());
    pass.AddViewport(m_canvasPlacement.x,
                     backHeight - m_canvasPlacement.y - m_canvasPlacement.height,
                     m_canvasPlacement.width, m_canvasPlacement.height);
    pass.SetRenderTarget(nullptr);
    context.Submit(call);
    program.SetUniform2f(program.GetUniformLocation("uUITextureSize"),
                         static_cast<float>(textureWidth), static_cast<float>(textureHeight));
    program.SetUniform2f(program.GetUniformLocation("uInvUITextureSize"),
                         1.0f / static_cast<float>(textureWidth),
                         1.0f / static_cast<float>(textureHeight));
    program.SetUniform2f(program.GetUniformLocation("uInvViewportSize"),
                         1.0f / static_cast<float>(sceneWidth),
                         1.0f / static_cast<float>(sceneHeight));
    context.DrawArrays(GL_TRIANGLES, 0, static_cast<std::int32_t>(staging.size() / 2));
    CopyCanvasTiles(context, m_uiCopies[m_uiDraw]);
}

void GpuRenderer::CopyCanvasTiles(render::ImmediateRenderContext& context,
                                  const std::vector<Rect>& copies) {
    render::Texture* const texture = m_uiTextures[m_uiDraw].get();
    if (copies.empty() || texture == nullptr) return;
    static_assert(sizeof(GLuint) == sizeof(std::uint32_t));
    GLint previous = 0;
    render::gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    std::uint32_t& framebuffer = m_uiFramebuffers[m_uiDraw];
    if (framebuffer == 0) {
        render::gl.GenFramebuffers(1, &framebuffer);
        render::gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        render::gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                        texture->GlName(), 0);
    } else {
        render::gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    }
    context.SetRenderTarget(nullptr);
    // A copy is clipped by the scissor test, the canvas's draw is not.
    context.SetScissor(false, 0, 0, 0, 0);
    const auto backHeight = static_cast<std::int32_t>(context.Gl().Height());
    for (const Rect& rect : copies) {
        const std::int32_t left = m_canvasPlacement.x + rect.x;
        const std::int32_t top = m_canvasPlacement.y + rect.y;
        // The canvas's rows run down from its top, the window's up from its
        // bottom: the copy turns them over as the canvas's quads do.
        render::gl.BlitFramebuffer(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, left,
                                   backHeight - top, left + rect.width,
                                   backHeight - top - rect.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    m_canvasCopies += copies.size();
    render::gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

}  // namespace mrth::tarnwick
