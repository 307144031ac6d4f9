#include "hal/render/ImmediateRenderContext.h"

#include "core/ThreadRecord.h"
#include "hal/render/DeferredContextState.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {

ImmediateRenderContext::ImmediateRenderContext()
    : DeviceResource(ContextResourceKind),
      m_deferred(std::make_unique<DeferredContextState>()),
      m_sideWaiting(&m_deferred->sideWaiting) {}

ImmediateRenderContext::~ImmediateRenderContext() {
    if (m_threaded) {
        // The render thread deletes the GL context itself, then ends.
        EndRenderThread();
        return;
    }
    // What other threads left for this context goes while it can; the
    // context is current here when its owner lets go of it.
    const bool current = m_gl.PlatformContext() != nullptr && ThreadHasGlContext() &&
                         m_gl.OwnerThread() == CurrentThreadId();
    if (current) {
        CloseReleases();
    } else {
        // No GL to delete them with: they go with the context.
        RecordingScope scope(*this);
        m_deferred->releasesClosed = true;
        m_deferred->ownReleases.clear();
    }
    m_gl.MarkUninitialised();
    m_gl.DestroyContext();
}

bool ImmediateRenderContext::Initialise(const ContextParams& params) {
    if (params.threaded) return StartRenderThread(params);
    if (RenderDevice* const device = GetRenderDevice()) device->SetThreadContext(this);
    return m_gl.Initialise(params);
}

void ImmediateRenderContext::Shutdown() {
    m_shuttingDown.store(true, std::memory_order_release);
    if (RenderDevice* const device = GetRenderDevice()) device->ReleaseAllResources();
    if (m_threaded) {
        StopRenderThread();
    } else {
        RunQueuedReleases();
        m_gl.ReleaseGpuObjects();
    }
    m_shuttingDown.store(false, std::memory_order_release);
}

void ImmediateRenderContext::ReleaseGpuObjects() {
    RunOnRenderThread(
        [](ImmediateRenderContext& context) {
            // With a render thread, queued releases wait for the next frame's end.
            if (!context.m_threaded) context.RunQueuedReleases();
            context.m_gl.ReleaseGpuObjects();
        },
        false);
}

}  // namespace mrth::render
