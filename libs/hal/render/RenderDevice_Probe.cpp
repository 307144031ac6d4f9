// The capability probe and the memory budget.
#include "hal/render/GlStateCache.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderDeviceBuiltins.h"
#include "hal/render/StandardStates.h"

namespace mrth::render {

void RenderDevice::ProbeCapabilities(GlStateCache& context,
                                     const std::function<void(const DeviceCapabilities&)>& hook) {
    if (m_builtins == nullptr) m_builtins = std::make_unique<RenderDeviceBuiltins>();
    EnsureStandardStates();
    m_driver =
        ReadDriverDescription(context, context.Params().forbidSharedContexts, m_host.driverYear);
    m_vendorClass = ClassifyVendor(m_driver.vendor, m_driver.renderer);
    m_caps = DeriveCapabilities(m_driver);
    if (hook) hook(m_caps);
    // The render-target rows test their formats here once render targets
    // exist; until then those flags keep the values derived above.
    QueryMemoryBudget();
}

void RenderDevice::QueryMemoryBudget() {
    MemoryBudgetInputs inputs;
    inputs.vendorClass = m_vendorClass;
    inputs.systemMemoryMegabytes = m_host.systemMemoryMegabytes;
    inputs.dedicatedVideoMemoryMegabytes = m_host.dedicatedVideoMemoryMegabytes;
    inputs.gpuMemoryKilobytes =
        ReadGpuMemoryKilobytes(m_vendorClass, m_driver.HasExtension("GL_NVX_gpu_memory_info"));
    inputs.hasMainContext = m_mainContext != nullptr;
    inputs.mainContextMajor = m_mainContext != nullptr ? m_mainContext->Gl().Major() : 0;
    inputs.shaderLevel = m_caps.shaderDialect;
    m_memory = ComputeMemoryBudget(inputs);
}

bool RenderDevice::ReadGlString(std::uint32_t name, std::string& text) {
    const auto* const value = reinterpret_cast<const char*>(gl.GetString(name));
    if (value == nullptr) {
        text.clear();
        return false;
    }
    text = value;
    return true;
}

bool RenderDevice::CreateMainContext(const ContextParams& params) {
    // This client runs its main context on the calling thread. Moving it to
    // a render thread, and giving worker threads contexts of their own, join
    // here with the render thread.
    ContextParams unthreaded = params;
    unthreaded.threaded = false;
    m_mainContext.reset();
    m_mainContext = std::make_unique<ImmediateRenderContext>();
    return m_mainContext->Initialise(unthreaded);
}

}  // namespace mrth::render
