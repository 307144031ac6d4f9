#include "hal/render/RenderDevice.h"

#include <algorithm>
#include <deque>

#include "core/ThreadLocalValue.h"
#include "core/ThreadRecord.h"
#include "hal/render/DeviceListener.h"
#include "hal/render/FrameEndHook.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDeviceBuiltins.h"
#include "hal/render/StageShaderCache.h"
#include "hal/render/StandardStates.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/WorkerSurfaces.h"

namespace mrth::render {
namespace {

constexpr std::size_t ReservedResourcesPerKind = 512;
constexpr std::size_t ReservedFrameEndHooks = 128;

std::atomic<RenderDevice*> s_device{nullptr};
std::atomic<std::uint64_t> s_nextSerial{1};

// A key object no other device has had, kept to the end of the process.
const void* NewThreadContextKey() {
    static std::mutex mutex;
    static std::deque<char> keys;  // its elements never move
    const std::lock_guard lock(mutex);
    return &keys.emplace_back();
}

bool ValidKind(std::int32_t kind) {
    return kind >= 0 && kind < DeviceResourceKindCount;
}

}  // namespace

RenderDevice* GetRenderDevice() {
    return s_device.load(std::memory_order_acquire);
}

os::OsGlContextLayer& CurrentContextLayer() {
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr ? device->ContextLayer() : os::SdlGlContextLayer();
}

GlStateCache* ThreadGlCache() {
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const context = device != nullptr ? device->ThreadContext() : nullptr;
    return context != nullptr ? &context->Gl() : nullptr;
}

const DeviceCapabilities& CurrentDeviceCaps() {
    static const DeviceCapabilities none;
    const RenderDevice* const device = GetRenderDevice();
    return device != nullptr ? device->Caps() : none;
}

RenderDevice& RenderDevice::Create() {
    // The constructor publishes the device and destroys a previous one.
    return *new RenderDevice();
}

void RenderDevice::Destroy() {
    delete s_device.load(std::memory_order_acquire);
}

RenderDevice::RenderDevice()
    : m_serial(s_nextSerial.fetch_add(1)),
      m_threadKey(NewThreadContextKey()),
      m_layer(&os::SdlGlContextLayer()),
      m_loader(&LoadGlEntryPointsWithGlew),
      m_surfaces(std::make_unique<WorkerSurfaces>()) {
    for (ResourceSet& set : m_resources) set.order.reserve(ReservedResourcesPerKind);
    m_hooks.reserve(ReservedFrameEndHooks);
    RenderDevice* const previous = s_device.exchange(this, std::memory_order_acq_rel);
    delete previous;
}

RenderDevice::~RenderDevice() {
    // Stays published while its contexts are torn down: they reach the
    // device's platform through the global pointer.
    //
    // Order: the standard state presets go first (with the state cache),
    // then the listeners hear of the end, the worker threads' contexts go
    // (with the render thread's contexts), the calling thread leaves its
    // slot, and the main context goes last.
    DestroyStandardStates();

    std::vector<DeviceListener*> listeners;
    {
        const std::lock_guard lock(m_deviceLock);
        listeners = m_listeners;
    }
    for (DeviceListener* const listener : listeners) listener->OnDeviceDestroyed();

    // The workers' secondary contexts go on their own threads, then the
    // calling thread's, before the windows they are current on. The
    // vertex arrays go while the calling thread's context can still delete
    // them; then the calling thread lets go of its own slot.
    DestroySecondaryRenderContexts();
    DestroyThreadContext();
    m_vertexArrays.reset();
    for (auto& cache : m_stageCaches) cache.reset();
    SetThreadLocalValue(m_threadKey, nullptr, nullptr);

    // A render thread reaches the device until it ends.
    if (m_mainContext != nullptr) m_mainContext->EndRenderThread();
    m_mainContext.reset();

    // Objects that outlive the device must not reach back into it.
    {
        const std::lock_guard lock(m_deviceLock);
        for (ResourceSet& set : m_resources) {
            for (DeviceResource* const resource : set.order) resource->m_registered = false;
        }
    }
    {
        const std::lock_guard lock(m_hookLock);
        for (FrameEndHook* const hook : m_hooks) hook->m_registered = false;
    }
    RenderDevice* expected = this;
    s_device.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void RenderDevice::SetGlPlatform(os::OsGlContextLayer& layer, GlEntryPointLoader loader) {
    m_layer = &layer;
    m_loader = loader;
}

void RenderDevice::InitGlobalCaches(const GlobalCacheCounts& counts) {
    // The shared-resource list is made here, when missing, once it has users.
    m_cacheCounts = counts;
    const std::uint32_t reserved[StageKindCount] = {counts.vertexStages, counts.fragmentStages,
                                                    counts.computeStages};
    for (std::size_t kind = 0; kind < StageKindCount; ++kind) {
        if (m_stageCaches[kind] == nullptr) {
            m_stageCaches[kind] =
                std::make_shared<StageShaderCache>(static_cast<StageKind>(kind), reserved[kind]);
        }
    }
    if (m_vertexArrays == nullptr) m_vertexArrays = std::make_unique<VertexArrayCache>();
}

bool RenderDevice::IsRenderThread() const {
    const ImmediateRenderContext* const context = m_mainContext.get();
    return context != nullptr && context->Gl().OwnerThread() == CurrentThreadId();
}

ImmediateRenderContext* RenderDevice::ThreadContext() const {
    return static_cast<ImmediateRenderContext*>(GetThreadLocalValue(m_threadKey));
}

void RenderDevice::SetThreadContext(ImmediateRenderContext* context) {
    // The context's owner destroys it: no callback.
    SetThreadLocalValue(m_threadKey, context, nullptr);
}

void RenderDevice::RegisterResource(DeviceResource* resource) {
    if (resource == nullptr || !ValidKind(resource->Kind())) return;
    const std::lock_guard lock(m_deviceLock);
    ResourceSet& set = m_resources[static_cast<std::size_t>(resource->Kind())];
    if (set.members.insert(resource).second) set.order.push_back(resource);
    resource->m_registered = true;
}

void RenderDevice::UnregisterResource(DeviceResource* resource) {
    if (resource == nullptr) return;
    if (m_releasing.load(std::memory_order_acquire)) {
        // ReleaseAllResources holds the device mutex and walks the sets.
        const std::lock_guard lock(m_pendingLock);
        m_pending.insert(resource);
        return;
    }
    const std::lock_guard lock(m_deviceLock);
    for (ResourceSet& set : m_resources) {
        if (set.members.erase(resource) != 0) {
            set.order.erase(std::find(set.order.begin(), set.order.end(), resource));
        }
    }
    resource->m_registered = false;
}

void RenderDevice::ReleaseAllResources() {
    ImmediateRenderContext* const main = m_mainContext.get();
    if (main != nullptr && main->Gl().IsInitialised()) {
        m_tearingDown.store(true);
        // Frames still queued for a render thread run first.
        if (main->IsThreaded()) main->Finish();
        main->Gl().MarkUninitialised();
        m_tearingDown.store(false);
    }

    m_releasing.store(true, std::memory_order_release);
    const auto releaseAll = [this] {
        const std::lock_guard lock(m_deviceLock);
        for (ResourceSet& set : m_resources) {
            for (DeviceResource* const resource : set.order) {
                if (!IsPending(resource)) resource->ReleaseGpuObjects();
            }
        }
    };
    if (main != nullptr && main->IsThreaded()) {
        // Their GL objects live on the render thread's context.
        main->RunOnRenderThread([&releaseAll](ImmediateRenderContext&) { releaseAll(); }, false);
    } else {
        releaseAll();
    }
    if (main != nullptr) main->ReleaseGpuObjects();
    m_releasing.store(false, std::memory_order_release);

    std::vector<DeviceResource*> pending;
    {
        const std::lock_guard lock(m_pendingLock);
        pending.assign(m_pending.begin(), m_pending.end());
        m_pending.clear();
    }
    for (DeviceResource* const resource : pending) UnregisterResource(resource);
    if (main != nullptr) main->Gl().MarkUninitialised();
}

std::vector<DeviceResource*> RenderDevice::ResourcesOfKind(std::int32_t kind) const {
    if (!ValidKind(kind)) return {};
    const std::lock_guard lock(m_deviceLock);
    return m_resources[static_cast<std::size_t>(kind)].order;
}

void RenderDevice::NotifyBackBufferResized(std::int32_t width, std::int32_t height) {
    const std::lock_guard lock(m_deviceLock);
    for (ResourceSet& set : m_resources) {
        for (DeviceResource* const resource : set.order) {
            resource->OnBackBufferResized(0, 0, width, height);
        }
    }
}

std::size_t RenderDevice::PendingUnregisterCount() const {
    const std::lock_guard lock(m_pendingLock);
    return m_pending.size();
}

bool RenderDevice::IsPending(DeviceResource* resource) const {
    const std::lock_guard lock(m_pendingLock);
    return m_pending.count(resource) != 0;
}

void RenderDevice::AddListener(DeviceListener* listener) {
    if (listener == nullptr) return;
    const std::lock_guard lock(m_deviceLock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
        m_listeners.push_back(listener);
    }
}

void RenderDevice::RemoveListener(DeviceListener* listener) {
    const std::lock_guard lock(m_deviceLock);
    std::erase(m_listeners, listener);
}

void RenderDevice::AddFrameEndHook(FrameEndHook* hook) {
    const std::lock_guard lock(m_hookLock);
    if (hook->m_registered) return;
    m_hooks.push_back(hook);
    hook->m_registered = true;
}

void RenderDevice::RemoveFrameEndHook(FrameEndHook* hook) {
    const std::lock_guard lock(m_hookLock);
    if (!hook->m_registered) return;
    const auto at = std::find(m_hooks.begin(), m_hooks.end(), hook);
    if (at != m_hooks.end()) {
        *at = m_hooks.back();
        m_hooks.pop_back();
    }
    if (m_runningHooks) {
        // Not called later in this walk.
        std::erase(m_hookScratch, hook);
    }
    hook->m_registered = false;
}

void RenderDevice::RunFrameEndHooks() {
    const ImmediateRenderContext* const main = m_mainContext.get();
    if (main == nullptr || !main->Gl().IsInitialised()) return;
    const std::lock_guard lock(m_hookLock);
    m_runningHooks = true;
    m_hookScratch = m_hooks;
    while (!m_hookScratch.empty()) {
        FrameEndHook* const hook = m_hookScratch.back();
        m_hookScratch.pop_back();
        if (hook != nullptr) hook->OnFrameEnd();
    }
    m_runningHooks = false;
}

std::size_t RenderDevice::FrameEndHookCount() const {
    const std::lock_guard lock(m_hookLock);
    return m_hooks.size();
}

}  // namespace mrth::render
