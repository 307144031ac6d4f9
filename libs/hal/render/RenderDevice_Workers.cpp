// Secondary contexts: one per worker of the pool, and one for the caller of
// a threaded main context. Each shares the main context's objects and is
// current on a hidden window of its own, made on the main thread.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Event.h"
#include "core/LogManager.h"
#include "core/MainThreadWait.h"
#include "core/TPSingleton.h"
#include "core/ThreadRecord.h"
#include "hal/render/DeviceListener.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/MainThreadPoster.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/WorkerSurfaces.h"

namespace mrth::render {
namespace {

constexpr const char* CreateContextsTaskName = "mrth::render::RenderDevice::CreateSecondaryRenderContexts";
constexpr const char* DestroyTaskName =
    "mrth::render::RenderDevice::DestroySecondaryRenderContexts";
constexpr const char* RunWithTaskName =
    "mrth::render::RenderDevice::RunWithThreadPoolRenderContexts";

// How long the main thread sleeps between serving its queue while it waits
// for the workers.
constexpr std::uint64_t WorkerWaitSliceNs = 500;
constexpr int ErrorLevel = 3;

// The calling thread's secondary context and the window it is current on,
// valid for the device with this serial.
struct OwnedSlot {
    std::uint64_t deviceSerial = 0;
    os::OsGlWindow* surface = nullptr;
    std::unique_ptr<ImmediateRenderContext> context;
};
thread_local OwnedSlot t_owned;

// Secondary contexts are made one at a time, across the whole process.
std::mutex& CreationMutex() {
    static std::mutex mutex;
    return mutex;
}

// Waits, serving the main thread's queue meanwhile, until every future is
// ready (run, or abandoned by a stopping pool).
template <typename Result>
void WaitForWorkers(std::vector<std::future<Result>>& futures) {
    std::size_t next = 0;
    (void)WaitOnMainThread(
        [&futures, &next] {
            while (next < futures.size() &&
                   futures[next].wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                ++next;
            }
            return next == futures.size();
        },
        WorkerWaitSliceNs);
}

}  // namespace

ImmediateRenderContext* RenderDevice::OwnedThreadContext() const {
    return t_owned.deviceSerial == m_serial ? t_owned.context.get() : nullptr;
}

os::OsGlWindow* RenderDevice::AcquireSurface() {
    if (t_owned.deviceSerial == m_serial && t_owned.surface != nullptr) return t_owned.surface;
    const std::uint64_t self = CurrentThreadId();
    if (os::OsGlWindow* const window = m_surfaces->Take(self)) return window;
    const os::GlPixelFormat format = m_mainContext->Gl().Params().PixelFormat();
    if (IsMainThread()) return m_surfaces->Make(format, self);
    // SDL windows are made on the main thread: ask it, and wait.
    struct Request {
        Event done;
        os::OsGlWindow* window = nullptr;
    };
    auto request = std::make_shared<Request>();
    WorkerSurfaces* const surfaces = m_surfaces.get();
    const bool posted = PostToMainThread([request, surfaces, format, self] {
        request->window = surfaces->Make(format, self);
        request->done.Set();
    });
    if (!posted) return nullptr;
    request->done.Wait();
    return request->window;
}

bool RenderDevice::CreateThreadContext() {
    ImmediateRenderContext* const main = m_mainContext.get();
    if (main == nullptr || !main->Gl().IsInitialised() || main->Gl().Holder() == nullptr) {
        return false;
    }
    // Before the creation mutex: the main thread may be waiting for it.
    os::OsGlWindow* const surface = AcquireSurface();

    const std::lock_guard lock(CreationMutex());
    // A previous context of this thread goes first, whichever device made
    // it; its window, when this device's, is the one reused.
    {
        const bool mine = t_owned.deviceSerial == m_serial;
        std::unique_ptr<ImmediateRenderContext> previous = std::move(t_owned.context);
        os::OsGlWindow* const previousSurface = mine ? t_owned.surface : nullptr;
        t_owned = {};
        if (mine && previous != nullptr && ThreadContext() == previous.get()) {
            SetThreadContext(nullptr);
        }
        previous.reset();
        if (previousSurface != surface) m_surfaces->Return(previousSurface);
    }
    if (surface == nullptr) {
        LogManager::Instance().Log(0, ErrorLevel, __FILE__, __LINE__,
                                   "%s, no window for the thread's context", __PRETTY_FUNCTION__);
        return false;
    }

    const ContextParams& from = main->Gl().Params();
    ContextParams params;
    params.width = 1;
    params.height = 1;
    params.swapInterval = from.swapInterval;
    params.colourBits = from.colourBits;
    params.depthBits = from.depthBits;
    params.stencilBits = from.stencilBits;
    params.reserved = from.reserved;
    params.debug = from.debug;
    params.legacyOnly = from.legacyOnly;
    params.shared = true;
    params.threaded = false;
    params.window = surface->Handle();

    t_owned.deviceSerial = m_serial;
    t_owned.surface = surface;
    t_owned.context = std::make_unique<ImmediateRenderContext>();
    return t_owned.context->Initialise(params);
}

void RenderDevice::DestroyThreadContext() {
    if (t_owned.deviceSerial != m_serial) return;
    std::unique_ptr<ImmediateRenderContext> context = std::move(t_owned.context);
    os::OsGlWindow* const surface = t_owned.surface;
    t_owned = {};
    if (context != nullptr && ThreadContext() == context.get()) SetThreadContext(nullptr);
    context.reset();
    m_surfaces->Return(surface);
}

bool RenderDevice::RunOnMainContextOwner(const std::function<void()>& step) {
    ImmediateRenderContext* const main = m_mainContext.get();
    if (main == nullptr) return false;
    if (main->Gl().OwnerThread() == CurrentThreadId()) {
        step();
        return true;
    }
    // A threaded context is owned by its render thread; a stopped one runs
    // nothing.
    if (main->IsThreaded()) {
        bool ran = false;
        main->RunOnRenderThread(
            [&step, &ran](ImmediateRenderContext&) {
                step();
                ran = true;
            },
            false);
        if (ran) return true;
    }
    LogManager::Instance().Log(0, ErrorLevel, __FILE__, __LINE__,
                               "%s, the main context's thread cannot run the step",
                               __PRETTY_FUNCTION__);
    return false;
}

bool RenderDevice::CreateSecondaryRenderContexts() {
    ImmediateRenderContext* const main = m_mainContext.get();
    if (main == nullptr || !main->Gl().IsInitialised()) return false;
    TPSingleton* const pool = TPSingleton::Current();
    const unsigned workers = pool != nullptr && !pool->IsStopping() ? pool->WorkerCount() : 0;
    const bool forCaller = main->IsRecording();

    // The windows are made here, on the main thread, ahead of the workers.
    std::vector<std::uint64_t> owners;
    for (unsigned i = 0; i < workers; ++i) owners.push_back(pool->WorkerThreadId(i));
    if (forCaller) owners.push_back(CurrentThreadId());
    m_surfaces->Prepare(owners, main->Gl().Params().PixelFormat());

    // SDL shares with the current context: the main context is released so
    // that each worker can make it current while it creates its own.
    // Creating while it is current on another thread would fail for good.
    os::OsGlContextLayer& layer = *m_layer;
    const bool released = RunOnMainContextOwner([&layer] {
        const std::lock_guard lock(GlContextMutex());
        (void)layer.MakeCurrent(os::GlWindowHandle(), nullptr);
    });
    if (!released) return false;

    std::atomic<bool> result{true};
    if (forCaller) result.store(CreateThreadContext());

    if (result.load() && workers > 0) {
        std::atomic<std::int32_t> completed{0};
        auto futures = pool->PostToEachWorker(
            [this, &result, &completed] {
                if (!CreateThreadContext()) result.store(false);
                completed.fetch_add(1);
            },
            CreateContextsTaskName);
        WaitForWorkers(futures);
        // A copy the stopping pool did not queue made no context.
        if (completed.load() != static_cast<std::int32_t>(workers)) result.store(false);
    }

    if (result.load()) {
        std::vector<DeviceListener*> listeners;
        {
            const std::lock_guard lock(m_deviceLock);
            listeners = m_listeners;
        }
        bool accepted = true;
        for (DeviceListener* const listener : listeners) {
            accepted = listener->OnContextsCreated() && accepted;
        }
        result.store(accepted);
    }

    (void)RunOnMainContextOwner([main] {
        if (main->Lock()) main->Unlock();
    });
    return result.load();
}

void RenderDevice::DestroySecondaryRenderContexts() {
    TPSingleton* const pool = TPSingleton::Current();
    if (pool == nullptr) return;
    auto futures = pool->PostToEachWorker([this] { DestroyThreadContext(); }, DestroyTaskName);
    WaitForWorkers(futures);
}

void RenderDevice::RunWithThreadPoolRenderContexts(
    const std::function<void(ImmediateRenderContext*)>& work) {
    TPSingleton* const pool = TPSingleton::Current();
    if (pool == nullptr || !work) return;
    auto futures =
        pool->PostToEachWorker([this, &work] { work(OwnedThreadContext()); }, RunWithTaskName);
    WaitForWorkers(futures);
}

}  // namespace mrth::render
