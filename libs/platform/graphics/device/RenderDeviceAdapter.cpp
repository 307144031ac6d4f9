/*
 * Forwards device setup, resource registration, worker context calls and shutdown to the
 * process-wide render device. Apart from the creating and destroying calls, each method looks the
 * device up afresh and keeps no pointer to it, so a call made before creation or after destruction
 * does nothing or returns false or an empty handle. Setup runs from the device to its caches and
 * main context; shutdown ends the main context first, then the device.
 */
#include "platform/graphics/device/RenderDeviceAdapter.h"

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/SystemInfo.h"
#include "platform/graphics/GraphicsApp.h"

namespace mrth {
namespace {

using render::GetRenderDevice;
using render::ImmediateRenderContext;
using render::RenderDevice;

}  // namespace

ImmediateRenderContext* RenderDeviceAdapter::MainContext() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr ? device->MainContext() : nullptr;
}

// Here rather than with the rest of GraphicsApp, so that programs built over
// a fake device do not link the render device's frame code.
GraphicsApp::GraphicsApp() : GraphicsApp(std::make_unique<RenderDeviceAdapter>()) {}

RenderDeviceAdapter::RenderDeviceAdapter() = default;

// An existing device is left as it is, host description included. A new one gets the description
// only when system information is available.
void RenderDeviceAdapter::CreateDeviceIfMissing() {
    if (GetRenderDevice() != nullptr) return;
    RenderDevice& device = RenderDevice::Create();
    if (const SystemInfo* const system = SystemInfo::Current()) {
        render::HostDescription host;
        host.systemMemoryMegabytes = system->m_totalMemoryMb;
        host.dedicatedVideoMemoryMegabytes = system->m_videoMemoryMb;
        device.SetHostDescription(host);
    }
}

RenderDeviceAdapter::~RenderDeviceAdapter() = default;

// The sizes are matched by position alone, so a change to the order in GlobalCacheSizes must be
// made here too or counts land in the wrong cache.
void RenderDeviceAdapter::InitGlobalCaches(const GlobalCacheSizes& sizes) {
    RenderDevice* const device = GetRenderDevice();
    if (device == nullptr) return;
    render::GlobalCacheCounts counts;
    counts.vertexStages = sizes[0];
    counts.fragmentStages = sizes[1];
    counts.computeStages = sizes[2];
    counts.sharedResources = sizes[3];
    counts.smallEntries = sizes[4];
    counts.unused = sizes[5];
    device->InitGlobalCaches(counts);
}

bool RenderDeviceAdapter::CreateMainContext(const render::ContextParams& params) {
    RenderDevice* const device = GetRenderDevice();
    return device != nullptr && device->CreateMainContext(params);
}

bool RenderDeviceAdapter::HasMainContext() const {
    return MainContext() != nullptr;
}

// GraphicsApp::RunRenderTasks stops taking tasks while this is false, so they stay queued until
// the GL side is up.
bool RenderDeviceAdapter::IsMainContextUsable() const {
    const ImmediateRenderContext* const context = MainContext();
    return context != nullptr && context->Gl().IsInitialised();
}

os::GlWindowHandle RenderDeviceAdapter::MainContextWindow() const {
    const ImmediateRenderContext* const context = MainContext();
    return context != nullptr ? context->Gl().Window() : os::GlWindowHandle();
}

// The resource's own flag decides, which makes a repeated call harmless.
void RenderDeviceAdapter::RegisterResource(render::DeviceResource& resource) {
    RenderDevice* const device = GetRenderDevice();
    if (device != nullptr && !resource.IsRegistered()) device->RegisterResource(&resource);
}

void RenderDeviceAdapter::UnregisterResource(render::DeviceResource& resource) {
    RenderDevice* const device = GetRenderDevice();
    if (device != nullptr && resource.IsRegistered()) device->UnregisterResource(&resource);
}

// Unlike LockThreadContext this does not check for a recording context, so call it only to balance
// a lock that returned true.
void RenderDeviceAdapter::UnlockThreadContext() {
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const context = device != nullptr ? device->ThreadContext() : nullptr;
    if (context != nullptr) context->Unlock();
}

void RenderDeviceAdapter::RunFrameEndHooks() {
    if (RenderDevice* const device = GetRenderDevice()) device->RunFrameEndHooks();
}

bool RenderDeviceAdapter::SharesWorkerContexts() const {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr && device->Caps().sharedWorkerContexts;
}

void RenderDeviceAdapter::MoveWorkerContexts(os::GlWindowHandle /*window*/) {
    RenderDevice* const device = GetRenderDevice();
    if (device == nullptr) return;
    // Worker contexts draw to hidden windows of their own, which a new
    // window leaves in place: each worker only makes its context current
    // again. The main thread serves its queue while it waits.
    device->RunWithThreadPoolRenderContexts([](ImmediateRenderContext* context) {
        // Unlocks only after a successful lock, so the two stay paired; a worker may also have no
        // context.
        if (context != nullptr && context->Lock()) context->Unlock();
    });
}

void RenderDeviceAdapter::ShutdownMainContext() {
    if (ImmediateRenderContext* const context = MainContext()) context->Shutdown();
}

// Resetting an empty pointer does nothing, so an earlier DeletePrimShaders is fine.
void RenderDeviceAdapter::DestroyDevice() {
    // The programs go while the device and its context still exist.
    m_primShaders.reset();
    RenderDevice::Destroy();
}

bool RenderDeviceAdapter::DeviceExists() const {
    return GetRenderDevice() != nullptr;
}

}  // namespace mrth
