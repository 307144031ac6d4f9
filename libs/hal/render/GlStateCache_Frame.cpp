// Frame steps of the state cache: the per-frame counts and their averages,
// the start-of-frame reset and the end of the used render targets' frame.
#include "hal/render/GlStateCache.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/StandardStates.h"

namespace mrth::render {

// Closes the counts of the frame before and puts GL into a known state for the next one.
// BeginFrame moves the draw, triangle and copy counts into the running sums and the last-frame
// record and zeroes them, even when the cache is not initialised. Only an initialised cache goes
// on to reset its state, to the first presets or to default blocks where there are none. EndFrame
// then returns to the back buffer, while SetSize just records a size that the next ResetState
// turns into a viewport.
bool GlStateCache::BeginFrame() {
    ++m_frameNumber;
    m_sums.draws += m_drawCount;
    m_sums.triangles += m_triangleCount;
    m_sums.copies += m_copyCount;
    if (++m_framesSummed == AverageWindowFrames) {
        m_averages.draws = m_sums.draws / AverageWindowFrames;
        m_averages.triangles = m_sums.triangles / AverageWindowFrames;
        m_averages.copies = m_sums.copies / AverageWindowFrames;
        m_sums = FrameCounters();
        m_framesSummed = 0;
    }
    m_lastFrame = FrameCounters{m_drawCount, m_triangleCount, m_copyCount};
    m_lastFrameLines = m_lineCount;
    m_drawCount = 0;
    m_triangleCount = 0;
    m_copyCount = 0;
    m_lineCount = 0;

    const bool initialised = IsInitialised();
    if (initialised) {
        ResetState(false);
        const StandardStates* const presets = GetStandardStates();
        ApplyDepthStencilIfChanged(presets != nullptr ? presets->depthStencil[0]
                                                      : DepthStencilState());
        ApplyRasterIfChanged(presets != nullptr ? presets->raster[0] : RasterState());
        ApplyBlendIfChanged(presets != nullptr ? presets->blend[0] : BlendState());
    }
    m_inFrame = initialised;
    return initialised;
}

// Used targets end their frame only while a main context exists. The in-frame mark is cleared in
// every case, as BeginFrame may have run without an initialised cache.
void GlStateCache::EndFrame() {
    if (IsInitialised()) {
        const RenderDevice* const device = GetRenderDevice();
        if (device != nullptr && device->MainContext() != nullptr) {
            RenderTarget::EndFrameForUsedTargets();
        }
        BindRenderTarget(nullptr);
    }
    m_inFrame = false;
}

bool GlStateCache::SetSize(std::uint32_t width, std::uint32_t height) {
    if (width == m_params.width && height == m_params.height) return false;
    m_params.width = width;
    m_params.height = height;
    return true;
}

}  // namespace mrth::render
