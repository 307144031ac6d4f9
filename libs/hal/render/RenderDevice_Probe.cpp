// The capability probe and the memory budget.
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/RenderDeviceBuiltins.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/StandardStates.h"
#include "hal/render/Texture.h"

namespace mrth::render {
namespace {

constexpr const char* ProbeTargetName = "CapsTestRT";
// Quiet, and a value the target only stores.
constexpr std::uint32_t ProbeTargetFlags = 12;

}  // namespace

void RenderDevice::ProbeCapabilities(GlStateCache& context,
                                     const std::function<void(const DeviceCapabilities&)>& hook) {
    if (m_builtins == nullptr) m_builtins = std::make_unique<RenderDeviceBuiltins>();
    EnsureStandardStates();
    m_driver =
        ReadDriverDescription(context, context.Params().forbidSharedContexts, m_host.driverYear);
    m_vendorClass = ClassifyVendor(m_driver.vendor, m_driver.renderer);
    m_caps = DeriveCapabilities(m_driver);
    if (hook) hook(m_caps);
    TestRenderTargetFormats();
    QueryMemoryBudget();
}

void RenderDevice::TestRenderTargetFormats() {
    DeviceCapabilities& caps = m_caps;
    const bool oldAmdHd4 = caps.glMajor <= 3 && m_vendorClass == VendorAmd &&
                           m_driver.renderer.find("HD 4") != std::string::npos;
    struct Row {
        std::uint32_t format;
        bool gate;
        bool& result;
    };
    const Row rows[] = {
        {1, caps.floatTextures, caps.rgba32fRenderable},
        {3, caps.halfFloatTextures, caps.rgba16fRenderable},
        {6, caps.packedFloatColour && !oldAmdHd4, caps.r11g11b10fRenderable},
        {24, true, caps.r8Renderable},
        {15, caps.depth24Renderable, caps.depth24Renderable},
        {14, caps.packedDepthStencil, caps.packedDepthStencil},
        {12, caps.depth32Renderable, caps.depth32Renderable},
    };
    for (const Row& row : rows) {
        if (!row.gate) {
            row.result = false;
            continue;
        }
        // A 1x1 target of the format alone: quiet, so a format that cannot
        // be rendered to only clears its flag.
        TextureDesc desc;
        desc.width = 1;
        desc.height = 1;
        desc.format = row.format;
        const bool depth = Texture::IsDepthFormat(row.format);
        const std::shared_ptr<RenderTarget> target = RenderTarget::Create();
        row.result =
            target->InitWithTextures(ProbeTargetName, GL_TEXTURE_2D, depth ? nullptr : &desc,
                                     depth ? 0 : 1, depth ? desc : TextureDesc{}, ProbeTargetFlags);
        target->Destroy();
    }
    // Refused formats leave errors behind; the probe leaves none.
    DrainGlErrors();
    m_renderTargetsTested = true;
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
    // Threaded parameters start the context's render thread, which makes
    // the GL context current there; this client clears the flag, so its
    // main context runs on the calling thread.
    m_mainContext.reset();
    m_mainContext = std::make_unique<ImmediateRenderContext>();
    if (!m_mainContext->Initialise(params)) return false;
    // Worker contexts are a help, not a need: without them workers hand
    // their GL work back.
    if (m_caps.sharedWorkerContexts) (void)CreateSecondaryRenderContexts();
    return true;
}

}  // namespace mrth::render
