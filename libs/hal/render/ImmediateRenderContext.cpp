#include "hal/render/ImmediateRenderContext.h"

#include "hal/render/DeferredContextState.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {

ImmediateRenderContext::ImmediateRenderContext()
    : DeviceResource(ContextResourceKind), m_deferred(std::make_unique<DeferredContextState>()) {}

ImmediateRenderContext::~ImmediateRenderContext() {
    if (m_threaded) {
        // The render thread deletes the GL context itself, then ends.
        EndRenderThread();
        return;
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
        m_gl.ReleaseGpuObjects();
    }
    m_shuttingDown.store(false, std::memory_order_release);
}

void ImmediateRenderContext::ReleaseGpuObjects() {
    RunOnRenderThread([](ImmediateRenderContext& context) { context.m_gl.ReleaseGpuObjects(); },
                      false);
}

}  // namespace mrth::render
