// The "Deferred Render" thread of a threaded context: start-up handshake,
// replay loop, synchronous requests and the ordered teardown.
#include "core/MainThreadWait.h"
#include "core/SpinWait.h"
#include "hal/render/DeferredContextState.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RecordedCommands.h"
#include "hal/render/RenderDevice.h"
#include "heap/ThreadHeap.h"

namespace mrth::render {
namespace {

// The creator's wait slice: it serves the main thread's queue in between.
constexpr std::uint64_t StartWaitSliceNanoseconds = 500;

// Records replayed between looks for a stop or a waiting request.
constexpr std::uint32_t RecordsPerCheck = 32;

// After serving a request the render thread stays awake this long for the
// next one: requests come in runs, and each would otherwise pay a sleep at
// the barrier and the wake that ends it.
constexpr std::int64_t RequestLingerNanoseconds = 20'000;

// The calling thread's own initialised context, other than this one: the
// only one a fence can be made on or waited in.
bool CallerHasOwnContext(const ImmediateRenderContext* self) {
    const RenderDevice* const device = GetRenderDevice();
    const ImmediateRenderContext* const own = device != nullptr ? device->ThreadContext() : nullptr;
    return own != nullptr && own != self && own->Gl().IsInitialised();
}

}  // namespace

bool ImmediateRenderContext::StartRenderThread(const ContextParams& params) {
    DeferredContextState& state = *m_deferred;
    m_threaded = true;
    state.queue = std::make_unique<FrameListQueue>();
    if (!state.thread.Start("Deferred Render", [this, params] { RenderThreadMain(params); })) {
        m_threaded = false;
        state.queue.reset();
        return false;
    }
    (void)WaitOnMainThread([&state] { return state.initDone.load(std::memory_order_acquire); },
                           StartWaitSliceNanoseconds);
    return state.initResult;
}

void ImmediateRenderContext::RenderThreadMain(const ContextParams& params) {
    DeferredContextState& state = *m_deferred;
    SetUpThreadHeap(ThreadHeapProfile::RenderThread);
    if (RenderDevice* const device = GetRenderDevice()) device->SetThreadContext(this);
    // The context is made here and stays current on this thread.
    state.initResult = m_gl.Initialise(params);
    state.initDone.store(true, std::memory_order_release);
    state.stats = {};

    while (state.running.load(std::memory_order_acquire)) ReplayLoop();

    // Nothing is replayed any more: the frames let go of what they held,
    // then every GL object left for this thread goes while the context can
    // still delete it.
    {
        RecordingScope scope(*this);
        for (std::size_t i = 0; i < FrameListQueue::ListCount; ++i) {
            state.queue->List(i).DropAllResources();
        }
        state.ownResources.clear();
    }
    CloseReleases();
    if (m_gl.PlatformContext() != nullptr) m_gl.ReleaseGpuObjects();
    DropFrameState(state);
    state.loopExited.Set();
    state.mayDestroy.Wait();

    m_gl.MarkUninitialised();
    m_gl.DestroyContext();
    ShutdownThreadHeap();
    state.threadFinished.Set();
}

bool ImmediateRenderContext::ServeRequest() {
    DeferredContextState& state = *m_deferred;
    RenderThreadRequest* const request = state.pendingRequest.exchange(nullptr);
    if (request == nullptr) return false;
    const bool locked = m_gl.PlatformContext() != nullptr && Lock();
    if (request->waitForGpu && request->callerFence.IsSet()) request->callerFence.WaitAndDelete();
    request->call(request->callable, *this);
    if (request->waitForGpu && request->callerHasContext && m_gl.IsInitialised()) {
        (void)request->replyFence.Insert();
    }
    state.requestServed.store(true, std::memory_order_release);
    // The request lives on its caller's stack: not touched after this.
    request->done.Set();
    if (locked) Unlock();
    return true;
}

void ImmediateRenderContext::ServeRequests() {
    DeferredContextState& state = *m_deferred;
    const auto nextOrLeave = [&state] {
        return state.pendingRequest.load(std::memory_order_relaxed) != nullptr ||
               !state.running.load(std::memory_order_relaxed) || state.queue->HasWaitingParty();
    };
    for (;;) {
        const bool served = ServeRequest();
        DropFrameState(state);
        // A frame being submitted or a stop ends the stay at once.
        if (!served || !SpinFor(nextOrLeave, RequestLingerNanoseconds)) return;
        if (state.pendingRequest.load(std::memory_order_relaxed) == nullptr) return;
    }
}

void ImmediateRenderContext::ReplayLoop() {
    DeferredContextState& state = *m_deferred;
    const auto running = [&state] { return state.running.load(std::memory_order_acquire); };
    if (!running()) return;
    ServeRequests();

    FrameCommandList* list = nullptr;
    while (running()) {
        list = state.queue->WaitForFrame();
        if (list != nullptr) break;
        if (running()) ServeRequests();
    }
    if (!running() || list == nullptr) return;

    const bool locked = m_gl.PlatformContext() != nullptr && Lock();
    if (list->Fence().IsSet()) {
        list->Fence().WaitAndDelete();
        HoldFrameState(state);
        state.replaying = list;
        const std::uint64_t generation = m_gl.Generation();
        std::uint32_t sinceCheck = 0;
        list->Commands().ForEach([&](const CommandHeader& header, void* arguments) {
            // A stop or a waiting request is looked for every few records:
            // a run of draws costs no more than the draws themselves.
            if (++sinceCheck == RecordsPerCheck) {
                sinceCheck = 0;
                if (!running()) return false;
                if (state.pendingRequest.load(std::memory_order_relaxed) != nullptr) {
                    ServeRequest();
                }
            }
            // Commands recorded for an earlier GL state are skipped.
            if (header.generation != generation) return true;
            if (header.kind == CommandKind::DrawArrays) {
                // DrawArraysNow on the render thread, without the call.
                const auto& draw = *static_cast<const DrawArraysCommand*>(arguments);
                if (!m_skipDraw) {
                    if (GlStateCache::DrawsInOneCall(draw.mode, draw.count)) {
                        gl.DrawArrays(draw.mode, draw.first, draw.count);
                        m_gl.CountDraw(draw.mode, draw.count);
                    } else {
                        m_gl.DrawArrays(draw.mode, draw.first, draw.count);
                    }
                }
                m_skipDraw = false;
                ReleaseFrameStateLock();
            } else {
                ReplayCommand(header.kind, arguments);
            }
            return true;
        });
        // The frame's end: objects let go of while it was recorded, after
        // every use it recorded. A stopped frame leaves them to the teardown.
        if (running()) RunReleases(list->Releases());
        if (running() && m_present) m_gl.SwapBuffers();
    }
    if (locked) Unlock();
    HoldFrameState(state);
    state.replaying = nullptr;
    DropFrameState(state);
    state.queue->ReleaseReplayed();
    list->WakeWaiters();
}

void ImmediateRenderContext::StopRenderThread() {
    DeferredContextState& state = *m_deferred;
    if (state.queue == nullptr || !state.running.load(std::memory_order_acquire)) return;
    {
        const std::lock_guard lock(state.requestLock);
        state.running.store(false, std::memory_order_release);
    }
    state.queue->Stop();
    state.loopExited.Wait();
    {
        // A request posted before the stop that the loop did not reach.
        const std::lock_guard lock(state.requestLock);
        if (RenderThreadRequest* const request = state.pendingRequest.exchange(nullptr)) {
            request->done.Set();
        }
    }
    // The queue stays until the context goes: a recording thread may still
    // hold its lists, and nothing will be replayed from them.
    state.mayDestroy.Set();
}

void ImmediateRenderContext::EndRenderThread() {
    StopRenderThread();
    if (m_deferred->thread.Joinable()) (void)m_deferred->thread.Join();
}

void ImmediateRenderContext::RunOnRenderThreadWith(RequestCall call, void* callable,
                                                   bool waitForGpu) {
    if (!IsRecording()) {
        const bool locked = m_gl.IsInitialised() && m_gl.PlatformContext() != nullptr && Lock();
        call(callable, *this);
        if (locked) Unlock();
        return;
    }
    DeferredContextState& state = *m_deferred;
    if (state.queue == nullptr) return;

    const std::lock_guard caller(state.requestCallers);
    RenderThreadRequest request;
    request.call = call;
    request.callable = callable;
    request.waitForGpu = waitForGpu && m_gl.IsInitialised();
    request.callerHasContext = CallerHasOwnContext(this);
    if (request.waitForGpu && request.callerHasContext) (void)request.callerFence.Insert();
    {
        const std::lock_guard lock(state.requestLock);
        if (!state.running.load(std::memory_order_acquire)) {
            if (request.callerHasContext) request.callerFence.Delete();
            return;
        }
        state.pendingRequest.store(&request, std::memory_order_release);
    }
    // The render thread leaves its wait for a frame, or sees the request
    // between commands: no meeting at the frame barrier.
    state.queue->Interrupt();
    // A plain wait, also on the main thread: the render thread never waits
    // for the main thread, and a task served here could post a second
    // request while this one is pending.
    request.done.Wait();
    if (request.waitForGpu && request.replyFence.IsSet()) request.replyFence.WaitAndDelete();
    if (request.callerHasContext) request.callerFence.Delete();
}

}  // namespace mrth::render
