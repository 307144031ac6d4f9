#include "tarnwick/morvith3/gpu/GpuRenderer.h"

#include <atomic>

namespace mrth::tarnwick {
namespace {

std::atomic<GpuRenderer*> s_instance{nullptr};

}  // namespace

GpuRenderer::GpuRenderer(Application& application)
    : m_application(application), m_shaderLibrary(ShaderProgramTable::Global()) {
    s_instance.store(this, std::memory_order_release);
}

GpuRenderer::~GpuRenderer() {
    GpuRenderer* self = this;
    s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

GpuRenderer* GpuRenderer::Instance() {
    return s_instance.load(std::memory_order_acquire);
}

void GpuRenderer::CreateResources() {
    m_resourcesCreated = true;
}

void GpuRenderer::DestroyResources() {
    m_resourcesCreated = false;
}

}  // namespace mrth::tarnwick
