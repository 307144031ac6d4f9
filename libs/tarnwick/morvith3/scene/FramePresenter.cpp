#include "tarnwick/morvith3/scene/FramePresenter.h"

#include <algorithm>
#include <utility>

#include "core/Clock.h"
#include "core/LogManager.h"
#include "core/ProfileScope.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SceneTexture.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_spikeScope("Render", "Spike");

std::int64_t Now() {
    return static_cast<std::int64_t>(NowNanoseconds());
}

// The main context exists and is not stopping.
bool MainContextUsable() {
    render::RenderDevice* const device = render::GetRenderDevice();
    const render::ImmediateRenderContext* const context =
        device != nullptr ? device->MainContext() : nullptr;
    return context != nullptr && !context->IsShuttingDown();
}

}  // namespace

FramePresenter& FramePresenter::getInstance() {
    // Never destroyed: a thread may still reach it while the process ends.
    static FramePresenter* const instance = new FramePresenter;
    return *instance;
}

FramePresenter::FramePresenter() : m_barrier([this] { swapFrames(); }) {}

GpuRenderer* FramePresenter::renderer() const {
    return m_renderer != nullptr ? m_renderer : GpuRenderer::Instance();
}

void FramePresenter::swapFrames() {
    if (GpuRenderer* const gpu = renderer()) gpu->SwapFrames();
    // A frame not drawn again stays the drawing side's: the one shown still
    // shows what it would.
    m_frontUnchanged = m_back->unchanged != 0;
    if (m_frontUnchanged) {
        m_back->unchanged = 0;
    } else {
        std::swap(m_back, m_front);
    }
    // Moved, not copied: the drawing side starts empty again.
    m_pendingPalette = std::move(m_drawingPalette);
    m_drawingPalette.clear();
    m_pendingTextures = std::move(m_drawingTextures);
    m_drawingTextures.clear();
}

SoftwareFrame& FramePresenter::endFrame() {
    const SoftwareFrame* const drawn = m_back;
    const bool kept = m_back->unchanged != 0;
    if (!kept) m_vertexCounts.add(m_back->vertexCount);
    const std::int64_t start = Now();
    m_barrier.arriveAndWait();
    m_drawerWaits.add(Now() - start);
    // The barrier's completion (or none, after shutdown) chose the frame.
    SoftwareFrame& next = *m_back;
    // A kept frame was not exchanged: the timings of the one shown are the
    // main thread's until the next barrier.
    if (&next != drawn) {
        m_uploadTimes.add(next.uploadTime);
        m_drawTimes.add(next.drawTime);
        m_presenterWaits.add(next.presenterWait);
    }
    next.unchanged = 0;
    return next;
}

bool FramePresenter::present(bool inFrame) {
    if (m_barrier.isReleased()) return true;
    GpuRenderer* const gpu = renderer();
    if (gpu != nullptr) gpu->CaptureWindowPlacement();
    const std::int64_t start = Now();
    m_barrier.arriveAndWait();
    if (gpu != nullptr) gpu->ApplyWindowRequests();
    SoftwareFrame& frame = *m_front;
    const bool unchanged = m_frontUnchanged;
    m_frontUnchanged = false;
    frame.presenterWait = Now() - start;
    if (gpu != nullptr) {
        const std::int32_t sceneOff = gpu->PresentingRecord().sceneOff;
        if (sceneOff != gpu->LastSceneOff()) {
            gpu->SetLastSceneOff(sceneOff);
            std::int32_t width = 0;
            std::int32_t height = 0;
            gpu->GetSceneSize(width, height);
            gpu->EnsureSceneTarget(width, height);
        }
        uploadPending(gpu);
    }
    presentFrame(frame, gpu, inFrame && uploadEnabled(), unchanged);
    return false;
}

void FramePresenter::uploadPending(GpuRenderer* gpu) {
    if (!m_pendingPalette.empty()) {
        gpu->UploadColourTable(m_pendingPalette);
        m_pendingPalette.clear();
    }
    // Walked by key: holes cost nothing and any number of entries ends.
    for (const auto& [index, pixels] : m_pendingTextures) {
        if (pixels.empty()) continue;
        if (index < 0 || index > MaxAtlasTexture ||
            pixels.size() != static_cast<std::size_t>(TexturePixels)) {
            if (!m_reportedTextureOverflow) {
                m_reportedTextureOverflow = true;
                LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                           "Texture %d does not fit the atlas (%zu pixels)", index,
                                           pixels.size());
            }
            continue;
        }
        gpu->UploadAtlasTile(index + 1, pixels.data());
    }
    m_pendingTextures.clear();
}

void FramePresenter::presentFrame(SoftwareFrame& frame, GpuRenderer* gpu, bool upload,
                                  bool unchanged) {
    const std::int64_t start = Now();
    const bool usable = upload && gpu != nullptr && gpu->IsReady() && MainContextUsable();
    m_presentedNewPicture = true;
    if (unchanged && usable) {
        // Shown as the frame before it: nothing to upload or build, and
        // nothing to draw while the window still shows that picture.
        ++m_unchangedPresents;
        (void)gpu->BuildBatches(false);
        // What the renderer kept cannot make the picture again.
        if (!gpu->KeepsLastPicture()) requestWholeFrame();
        const std::int64_t drawStart = Now();
        if (gpu->WindowShowsLastPicture()) {
            m_presentedNewPicture = false;
        } else {
            gpu->DrawFrame();
        }
        const std::int64_t drawEnd = Now();
        frame.uploadTime = drawStart - start;
        frame.drawTime = drawEnd - drawStart;
        return;
    }
    const bool uploaded = usable;
    // A frame the window does not get leaves the renderer behind it: an
    // unchanged frame after it could not be shown from what it kept.
    if (!uploaded) {
        requestWholeFrame();
        if (gpu != nullptr) gpu->HideCanvasLayer();
    }
    std::uint32_t vertexCount = 0;
    if (uploaded) {
        GpuFrameRecord& record = gpu->PresentingRecord();
        record.useSkyColour = frame.useSkyColour;
        gpu->SetSkyColour(frame.skyColour);
        gpu->SetFog(frame.fogIntensity, frame.fogStartDistance);
        gpu->EnsureUiTargets(frame.canvasWidth, frame.canvasHeight);
        gpu->SetCanvasPlacement(frame.originX, frame.originY, frame.displayWidth,
                                frame.displayHeight);
        gpu->EnsureSceneTarget(frame.displayWidth, frame.displayHeight);
        record.uiVisible = frame.uiVisible;
        gpu->SetUiScalingMode(frame.uiScalingMode);
        gpu->SetSceneViewport(frame.viewportX, frame.viewportY, frame.viewportWidth,
                              frame.viewportHeight);
        gpu->BeginUpload();
        const std::size_t canvasPixels = static_cast<std::size_t>(frame.canvasWidth) *
                                         static_cast<std::size_t>(frame.canvasHeight);
        // A canvas whose array does not match its size is not read.
        if (frame.canvasWidth > 0 && frame.canvasHeight > 0 &&
            frame.pixels.size() >= canvasPixels) {
            gpu->UploadDirtyTiles(frame.pixels.data());
        }
    }
    const bool built =
        gpu != nullptr && gpu->BuildBatches(uploaded && frame.keepPreviousScene == 0);
    if (uploaded) {
        if (built && gpu->PresentingRecord().sceneOff == 0) gpu->ToggleSceneSelectors();
        gpu->FinishUpload();
        vertexCount = gpu->SceneVertexCount();
    }
    frame.vertexCount = vertexCount;
    frame.keepPreviousScene = 0;
    const std::int64_t drawStart = Now();
    if (gpu != nullptr) gpu->DrawFrame();
    const std::int64_t drawEnd = Now();
    frame.uploadTime = drawStart - start;
    frame.drawTime = drawEnd - drawStart;
}

void FramePresenter::shutdown() {
    m_barrier.release();
}

void FramePresenter::restart() {
    m_barrier.reset();
}

void FramePresenter::setBrightness(float brightness) {
    m_brightness = brightness;
    // Without a provider the constructor's dirty mark builds the palette
    // with this value at the first frame start.
    if (const std::shared_ptr<TextureProvider>& provider = Rasteriser3D::getTextureProvider()) {
        provider->setBrightness(brightness);
        setPaletteDirty(true);
    }
}

bool FramePresenter::syncPalette(bool paletteDirty, bool texturesDirty, TextureProvider& provider) {
    if (paletteDirty) {
        Rasteriser3D::setBrightness(m_brightness);
        const std::uint32_t* const palette = Rasteriser3D::getHslPalette();
        m_drawingPalette.assign(palette, palette + GpuRenderer::PaletteEntries);
    }
    if (!texturesDirty) return false;
    TexturePixelMap textures;
    for (auto& [index, pixels] : provider.getAllPixels()) {
        textures.emplace(index,
                         std::vector<std::uint32_t>(pixels.data(), pixels.data() + pixels.size()));
    }
    m_drawingTextures = std::move(textures);
    if (m_drawingTextures.empty()) return false;
    // One entry per texture of the provider, so every index it has fits.
    const auto count = static_cast<std::size_t>(std::max<std::int32_t>(
        provider.getCount(), static_cast<std::int32_t>(m_drawingTextures.size())));
    m_scrollU.assign(count, 0);
    m_scrollV.assign(count, 0);
    return true;
}

void FramePresenter::syncTextureScroll(TextureProvider& provider) {
    if (m_scrollU.empty()) return;
    const std::size_t count =
        std::min(m_scrollU.size(), static_cast<std::size_t>(std::max(provider.getCount(), 0)));
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<SceneTexture> texture =
            provider.getTexture(static_cast<std::int32_t>(i));
        if (texture == nullptr) continue;
        m_scrollU[i] = texture->m_horizontalOffset;
        m_scrollV[i] = texture->m_verticalOffset;
    }
    GpuRenderer* const gpu = renderer();
    if (gpu == nullptr) return;
    GpuFrameRecord& record = gpu->RecordingRecord();
    // The record holds 256 textures; the atlas has room for 255.
    const std::size_t copied = std::min(m_scrollU.size(), GpuFrameRecord::TextureScrollEntries);
    std::copy_n(m_scrollU.begin(), copied, record.textureScrollU.begin());
    std::copy_n(m_scrollV.begin(), copied, record.textureScrollV.begin());
}

bool FramePresenter::toggleUpload() {
    const bool next = !m_upload.load(std::memory_order_relaxed);
    m_upload.store(next, std::memory_order_relaxed);
    return next;
}

}  // namespace mrth::tarnwick
