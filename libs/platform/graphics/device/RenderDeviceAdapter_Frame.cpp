// The adapter's calls into the main context's frame, drawing and program
// operations.

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/PrimShaderSet.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderProgram.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"

namespace mrth {
namespace {

using render::GetRenderDevice;
using render::ImmediateRenderContext;
using render::RenderDevice;

ImmediateRenderContext* ThreadContext() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr ? device->ThreadContext() : nullptr;
}

}  // namespace

void RenderDeviceAdapter::PrimShaderSetDeleter::operator()(PrimShaderSet* set) const {
    delete set;
}

bool RenderDeviceAdapter::HasPrimShaders() const {
    return m_primShaders != nullptr;
}

void RenderDeviceAdapter::CreatePrimShaders() {
    RenderDevice* const device = GetRenderDevice();
    if (device == nullptr || m_primShaders != nullptr) return;
    m_primShaders.reset(new PrimShaderSet());
    device->RegisterResource(m_primShaders.get());
    // A program that fails reports itself; the others are still made.
    (void)m_primShaders->Create();
}

void RenderDeviceAdapter::DeletePrimShaders() {
    m_primShaders.reset();
}

bool RenderDeviceAdapter::LockThreadContext() {
    ImmediateRenderContext* const context = ThreadContext();
    // A thread that records for a render thread does not make the context
    // current here.
    if (context == nullptr || context->IsRecording()) return false;
    return context->Lock();
}

void RenderDeviceAdapter::SelectBackBuffer() {
    if (ImmediateRenderContext* const context = MainContext()) context->SetRenderTarget(nullptr);
}

bool RenderDeviceAdapter::BeginFrame() {
    ImmediateRenderContext* const context = MainContext();
    return context != nullptr && context->BeginFrame(false);
}

void RenderDeviceAdapter::EndFrame() {
    if (ImmediateRenderContext* const context = MainContext()) context->EndFrame({});
}

void RenderDeviceAdapter::Present() {
    if (ImmediateRenderContext* const context = MainContext()) context->Present();
}

void RenderDeviceAdapter::UpdateBackBufferSize(Window& surface) {
    ImmediateRenderContext* const context = MainContext();
    if (context == nullptr || !surface.UpdateSurfaceInfo(m_surfaceInfo)) return;
    (void)context->UpdateBackBufferSize(m_surfaceInfo.width, m_surfaceInfo.height);
}

void RenderDeviceAdapter::MoveThreadContext(os::GlWindowHandle window) {
    ImmediateRenderContext* const context = ThreadContext();
    if (context != nullptr && context != MainContext()) (void)context->SetWindow(window);
}

void RenderDeviceAdapter::MoveMainContext(os::GlWindowHandle window) {
    // The main context's owner is the main thread in this client (no render
    // thread), so the switch runs here and has run on return.
    if (ImmediateRenderContext* const context = MainContext()) (void)context->SetWindow(window);
}

}  // namespace mrth
