#include "hal/render/ImmediateRenderContext.h"

#include "hal/render/RenderDevice.h"

namespace mrth::render {

ImmediateRenderContext::ImmediateRenderContext() : DeviceResource(ContextResourceKind) {}

ImmediateRenderContext::~ImmediateRenderContext() {
    m_gl.MarkUninitialised();
    m_gl.DestroyContext();
}

bool ImmediateRenderContext::Initialise(const ContextParams& params) {
    // The render thread that replays recorded work for a threaded context
    // is not part of this device yet.
    if (params.threaded) return false;
    if (RenderDevice* const device = GetRenderDevice()) device->SetThreadContext(this);
    return m_gl.Initialise(params);
}

void ImmediateRenderContext::Shutdown() {
    m_shuttingDown.store(true, std::memory_order_release);
    if (RenderDevice* const device = GetRenderDevice()) device->ReleaseAllResources();
    // A render thread, once contexts may have one, is stopped here instead.
    m_gl.ReleaseGpuObjects();
    m_shuttingDown.store(false, std::memory_order_release);
}

}  // namespace mrth::render
