#pragma once
// The one OpenGL device of the process, reached through GetRenderDevice().
// It owns the main render context, keeps the per-thread context slot, the
// registry of device resources by kind, the listeners and the frame-end
// hooks, holds what the probe learned about the driver, and sizes the
// memory budget.
//
// The device lives from Create to Destroy; creating a second one destroys
// the first. The registry, hooks and thread slot may be used from any
// thread; the capability record is written once by the probe, before other
// threads use the device, and read without a lock afterwards.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "hal/render/ContextParams.h"
#include "hal/render/DeviceCapabilities.h"
#include "hal/render/DeviceResource.h"
#include "hal/render/DriverDescription.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/MemoryBudget.h"
#include "hal/render/StageShader.h"
#include "platform/os/OsGlContextLayer.h"

namespace mrth::render {

class DeviceListener;
class FrameEndHook;
class GlStateCache;
class ImmediateRenderContext;
class StageShaderCache;
struct RenderDeviceBuiltins;
class VertexArrayCache;
class WorkerSurfaces;

// Reservation counts of the device-wide caches; the application passes
// these values.
struct GlobalCacheCounts {
    std::uint32_t vertexStages = 512;
    std::uint32_t fragmentStages = 512;
    std::uint32_t computeStages = 32;
    std::uint32_t sharedResources = 512;
    std::uint32_t smallEntries = 32;
    std::uint32_t unused = 2048;
};

// What the device needs of the system description.
struct HostDescription {
    std::uint32_t systemMemoryMegabytes = 0;
    std::uint32_t dedicatedVideoMemoryMegabytes = 0;
    std::int32_t driverYear = 0;  // 0: no driver date known
};

class RenderDevice {
public:
    // Constructs the device and publishes it, destroying a previous one.
    static RenderDevice& Create();
    // Destroys the published device, if any.
    static void Destroy();

    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // The platform contexts are made through, and the loader of GL entry
    // points; SDL's layer and GLEW unless a test hands in fakes. Set before
    // CreateMainContext.
    void SetGlPlatform(os::OsGlContextLayer& layer, GlEntryPointLoader loader);
    os::OsGlContextLayer& ContextLayer() const { return *m_layer; }
    GlEntryPointLoader EntryPointLoader() const { return m_loader; }
    void SetHostDescription(const HostDescription& host) { m_host = host; }
    const HostDescription& Host() const { return m_host; }

    // Creates the device-wide caches that do not exist yet.
    void InitGlobalCaches(const GlobalCacheCounts& counts);
    const GlobalCacheCounts& CacheCounts() const { return m_cacheCounts; }
    // The vertex-array cache; null before InitGlobalCaches.
    VertexArrayCache* VertexArrays() const { return m_vertexArrays.get(); }
    // The compiled stages of a kind; null before InitGlobalCaches. Programs
    // hold the cache they took stages from while they hold the stages.
    std::shared_ptr<StageShaderCache> StageShaders(StageKind kind) const {
        return m_stageCaches[static_cast<std::size_t>(kind)];
    }

    // Creates and initialises the main context on the calling thread.
    [[nodiscard]] bool CreateMainContext(const ContextParams& params);
    ImmediateRenderContext* MainContext() const { return m_mainContext.get(); }
    // True on the owner thread of the main context; false without one.
    bool IsRenderThread() const;

    // The calling thread's own context (null when it has none): its value
    // under the device's key in the thread-local value registry.
    ImmediateRenderContext* ThreadContext() const;
    void SetThreadContext(ImmediateRenderContext* context);

    // Secondary contexts (RenderDevice_Workers.cpp): small contexts sharing
    // the main context's objects, one per worker of the pool and one for
    // the caller of a threaded main context, each current on a hidden
    // window of its own. The calling thread's secondary context, replacing
    // one it had; SDL shares with the current context, so the main context
    // must be current on this thread or on none.
    [[nodiscard]] bool CreateThreadContext();
    // Gives every worker (and the caller of a threaded main context) its
    // secondary context while the main context is released and the main
    // thread keeps serving its queue; false when one failed or a listener
    // refused.
    [[nodiscard]] bool CreateSecondaryRenderContexts();
    // Every worker lets go of its secondary context; returns once all have.
    void DestroySecondaryRenderContexts();
    // Runs work once on every worker with that worker's secondary context
    // (null where it has none); returns once every worker has run it or
    // the stopping pool abandoned it.
    void RunWithThreadPoolRenderContexts(const std::function<void(ImmediateRenderContext*)>& work);
    // The calling thread's secondary context (null when it has none).
    ImmediateRenderContext* OwnedThreadContext() const;
    // The hidden windows of the secondary contexts.
    WorkerSurfaces& Surfaces() { return *m_surfaces; }

    // Registry. Null is ignored; a resource is listed once in its kind's set.
    void RegisterResource(DeviceResource* resource);
    // While ReleaseAllResources walks the registry this only marks the
    // resource; it leaves when the walk ends.
    void UnregisterResource(DeviceResource* resource);
    // Lets every registered resource release its GL objects, kind by kind in
    // registration order, then the main context its own.
    void ReleaseAllResources();
    std::vector<DeviceResource*> ResourcesOfKind(std::int32_t kind) const;
    // Tells every registered resource of the new back-buffer size, kind by
    // kind in registration order, under the device mutex.
    void NotifyBackBufferResized(std::int32_t width, std::int32_t height);
    std::size_t PendingUnregisterCount() const;

    void AddListener(DeviceListener* listener);
    void RemoveListener(DeviceListener* listener);

    // Calls every frame-end hook, last added first; nothing without an
    // initialised main context.
    void RunFrameEndHooks();
    std::size_t FrameEndHookCount() const;

    // The capability probe, run once by the first context's set-up with that
    // context current. hook, when given, sees the record once its limits and
    // flags are known.
    void ProbeCapabilities(GlStateCache& context,
                           const std::function<void(const DeviceCapabilities&)>& hook);
    // Whether the probe built its render targets (the renderable-format flags
    // are then the targets' results).
    bool RenderTargetsTested() const { return m_renderTargetsTested; }
    // The built-in resources; null until the first probe made them.
    const RenderDeviceBuiltins* Builtins() const { return m_builtins.get(); }
    // Memory budget and tiers from the driver's memory queries and the host.
    void QueryMemoryBudget();
    // glGetString of name into text; false (text empty) when the driver has none.
    static bool ReadGlString(std::uint32_t name, std::string& text);

    const std::string& RendererString() const { return m_driver.renderer; }
    const std::string& VendorString() const { return m_driver.vendor; }
    const std::string& VersionString() const { return m_driver.version; }
    std::int32_t VendorCode() const { return m_vendorClass; }
    const DeviceCapabilities& Caps() const { return m_caps; }
    // For settings that override switches, and for tests.
    DeviceCapabilities& MutableCaps() { return m_caps; }
    void OverrideVendorCode(std::int32_t code) { m_vendorClass = code; }
    const DriverDescription& Driver() const { return m_driver; }
    const MemoryBudget& Memory() const { return m_memory; }
    std::size_t ExtensionCount() const { return m_driver.extensions.size(); }
    // 3 when the GLSL version is at least 1.30, else 2.
    std::uint32_t ShaderLevel() const { return m_caps.shaderDialect; }

private:
    friend class FrameEndHook;
    RenderDevice();
    // Builds a 1x1 target of each renderable-format row and keeps the result.
    void TestRenderTargetFormats();
    void AddFrameEndHook(FrameEndHook* hook);
    void RemoveFrameEndHook(FrameEndHook* hook);
    bool IsPending(DeviceResource* resource) const;
    // The calling thread's secondary context goes, its window back to the spares.
    void DestroyThreadContext();
    // Runs step on the main context's owner thread and waits for it.
    bool RunOnMainContextOwner(const std::function<void()>& step);
    // A window for the calling thread's secondary context, made on the main thread.
    os::OsGlWindow* AcquireSurface();

    struct ResourceSet {
        std::unordered_set<DeviceResource*> members;
        std::vector<DeviceResource*> order;
    };

    // Tells a thread's owned slot apart from a later device at the same address.
    const std::uint64_t m_serial;
    // The per-thread context key. Keys live to the end of the process: a
    // value some thread still holds under an ended device's key is never
    // taken for a later device's context.
    const void* const m_threadKey;
    os::OsGlContextLayer* m_layer;
    GlEntryPointLoader m_loader;
    HostDescription m_host;

    DriverDescription m_driver;  // strings empty until probed
    std::int32_t m_vendorClass = VendorOther;
    DeviceCapabilities m_caps;
    MemoryBudget m_memory;
    GlobalCacheCounts m_cacheCounts;

    std::unique_ptr<RenderDeviceBuiltins> m_builtins;
    bool m_renderTargetsTested = false;
    std::unique_ptr<VertexArrayCache> m_vertexArrays;
    std::array<std::shared_ptr<StageShaderCache>, StageKindCount> m_stageCaches;
    std::unique_ptr<WorkerSurfaces> m_surfaces;  // outlives the contexts on them
    std::unique_ptr<ImmediateRenderContext> m_mainContext;

    mutable std::mutex m_deviceLock;  // the four sets and the pending set
    std::array<ResourceSet, DeviceResourceKindCount> m_resources;
    // Resources unregistered while ReleaseAllResources walks the sets.
    mutable std::mutex m_pendingLock;
    std::unordered_set<DeviceResource*> m_pending;
    std::atomic<bool> m_releasing{false};
    std::atomic<bool> m_tearingDown{false};

    mutable std::recursive_mutex m_hookLock;  // hooks, scratch; re-entered from OnFrameEnd
    std::vector<FrameEndHook*> m_hooks;
    std::vector<FrameEndHook*> m_hookScratch;
    bool m_runningHooks = false;

    std::vector<DeviceListener*> m_listeners;
};

// The published device, or null.
RenderDevice* GetRenderDevice();
// The device's capabilities, or all-off ones while there is no device.
const DeviceCapabilities& CurrentDeviceCaps();
// The device's context layer, or SDL's while there is no device.
os::OsGlContextLayer& CurrentContextLayer();
// The GL state cache of the calling thread's context, or null when the
// thread has none (or there is no device).
GlStateCache* ThreadGlCache();

}  // namespace mrth::render
