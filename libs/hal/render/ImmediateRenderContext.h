#pragma once
// The object everything is drawn through: one main context per device and
// one per worker thread. Each operation asks IsRecording first: a context
// without a render thread (this client's) runs everything at once on the
// thread that holds it; a threaded context owns the "Deferred Render"
// thread, and every other thread records its GL work as commands that the
// render thread replays frame by frame.
//
// Drawing operations and frames of a context are called on one thread (the
// main thread for the main context); other threads may record resource work
// into the same frames and run work on the render thread.

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/ThreadRecord.h"
#include "hal/render/CommandStream.h"
#include "hal/render/ContextParams.h"
#include "hal/render/DeferredCommand.h"
#include "hal/render/DeviceResource.h"
#include "hal/render/FrameCommandList.h"
#include "hal/render/GlRelease.h"
#include "hal/render/GlStateCache.h"

namespace mrth::render {

class DrawCall;
class FrameListQueue;
struct DeferredContextState;
struct GpuBuffer;
struct RenderThreadStats;
class RenderTarget;
class ShaderProgram;
struct Viewport;

constexpr std::int32_t ContextResourceKind = 1;

// The arguments of a recorded DrawArrays (the other kinds' are in
// RecordedCommands.h): here, for the inline recording path.
struct DrawArraysCommand {
    std::uint32_t mode;
    std::int32_t first;
    std::int32_t count;
};

namespace detail {
// How many contexts' frame-state locks the calling thread holds: a draw
// that holds none lets go of nothing without a call.
inline constinit thread_local std::uint32_t t_frameStatesHeld = 0;
}  // namespace detail

// Where a blit puts the source in the bound target.
struct BlitRegion {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class ImmediateRenderContext : public DeviceResource {
public:
    ImmediateRenderContext();
    // Deletes the GL context (marked uninitialised first); a render thread
    // is stopped and joined, and deletes it there.
    ~ImmediateRenderContext() override;

    // Unthreaded parameters make the context the calling thread's own and
    // initialise its GL side there. Threaded ones start the render thread,
    // which does that on itself, and wait for its result.
    [[nodiscard]] bool Initialise(const ContextParams& params);
    // Lets every device resource release its GL objects, then the state
    // cache its own (a render thread is stopped instead); the context stays
    // until destroyed.
    void Shutdown();
    // The state cache's default objects and the device's vertex arrays, on
    // the owner thread (without waiting for the GPU).
    void ReleaseGpuObjects() override;

    [[nodiscard]] bool Lock() { return m_gl.Lock(); }
    void Unlock() { m_gl.Unlock(); }

    // True when GL work must be recorded for the context's render thread:
    // the context has one and the caller is not it.
    bool IsRecording() const { return m_threaded && CurrentThreadId() != m_gl.OwnerThread(); }
    bool IsThreaded() const { return m_threaded; }

    // Recording for the render thread (ImmediateRenderContext_Record.cpp).
    //
    // Calls callable(context) at once when not recording; else appends it
    // to the open frame list, or to the context's own commands between
    // frames (moved into the next frame after its opening steps).
    template <typename Callable>
    void RunOrRecord(Callable&& callable);
    // Runs callable(context) on the owner thread and returns once it has
    // run. waitForGpu orders the GPU work on both sides with fences. A
    // recording caller with no render thread (stopped) runs nothing.
    template <typename Callable>
    void RunOnRenderThread(Callable&& callable, bool waitForGpu);
    // Appends a command (its generation included) to the open frame list,
    // or to the context's own commands between frames: what RunOrRecord
    // does when recording.
    void RecordCommand(DeferredCommand&& command);
    // Memory valid until the open frame list is reused; (0, null, 0) when
    // not recording or between frames.
    FrameMemory AllocateFrameMemory(std::uint64_t size);
    // Keeps an object noted for the open frame (the next one between frames).
    void AddFrameReference(const void* object);
    // Keeps a shared reference until the frame that records its use has
    // been replayed (key 0), or until DropFrameResources with its key.
    void AddFrameResource(std::shared_ptr<const void> resource, std::uint32_t key);
    void DropFrameResources(std::uint32_t key);
    // Whether a recorded command may use the resource. Takes the frame-state
    // lock for the calling thread, which keeps it until its next DrawArrays
    // (or the replay loop drops it), so readiness cannot change in between.
    bool IsResourceReady(const void* resource);
    // The same for a buffer, by the id the work was recorded with: false
    // while that id is retired (the buffer was destroyed or moved from).
    bool IsBufferReady(std::uint64_t bufferId);
    // Lets go of the frame-state lock when the calling thread holds it.
    void ReleaseFrameStateLock() {
        if (detail::t_frameStatesHeld != 0) DropFrameStateLock();
    }
    // Dynamic buffers and retired ones (GpuBuffer's registration).
    void AddDynamicBuffer(GpuBuffer* buffer);
    void RetireBuffer(GpuBuffer* buffer);
    // The retired entry's count of a buffer id (0: none), for tests and diagnostics.
    std::int32_t RetiredBufferCount(std::uint64_t bufferId);
    // A GL object for the owner thread to delete (GlRelease.h): recorded
    // into the open frame (the next one between frames) and deleted at the
    // end of its replay with a render thread, else kept until the owner's
    // next EndFrame. Either runs them before the context lets go of its GL
    // side; later ones are dropped, their names went with it.
    void QueueRelease(GlRelease release);
    // Releases queued between frames, or for an owner without a render
    // thread, not yet run.
    std::size_t QueuedReleaseCount();
    // Commands recorded between frames, waiting for the next one.
    std::size_t PendingCommandCount();
    const RenderThreadStats& FrameTimes() const;
    // Stops the render thread: whoever waits for a frame or a request is
    // released at once, and nothing recorded later is replayed. Shutdown
    // and the destructor call it; nothing happens without a render thread.
    void StopRenderThread();
    // Stops the render thread and waits until it has deleted its GL context
    // and ended.
    void EndRenderThread();
    // Holds the recording mutex; commands go to the open list, or the
    // context's own vector between frames.
    class RecordingScope {
    public:
        explicit RecordingScope(ImmediateRenderContext& context);
        ~RecordingScope();
        RecordingScope(const RecordingScope&) = delete;
        RecordingScope& operator=(const RecordingScope&) = delete;
        CommandStream& Commands();
        FrameCommandList* OpenList() const;

    private:
        ImmediateRenderContext& m_context;
    };

    // Drawing.
    void SetViewports(const Viewport* viewports, std::size_t count);
    void SetScissor(bool enable, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height);
    // Null is the window's back buffer. A target is bound once ready; it
    // becomes the pass target the clears and blits check either way.
    void SetRenderTarget(RenderTarget* target);
    // Clears and blits act only while the pass target is the bound one and
    // ready (the back buffer always is).
    void ClearColour(const float rgba[4]);
    // ClearDepthFlag and ClearStencilFlag; stencil goes to 0, where the
    // target has stencil.
    void ClearDepthStencil(float depth, std::uint32_t flags);
    void BlitRenderTarget(RenderTarget* source, std::uint32_t mask, const BlitRegion& region);
    void SetProgram(ShaderProgram* program);
    // Dropped after a draw whose resources were not ready (the skip-draw flag).
    void DrawArrays(std::uint32_t mode, std::int32_t first, std::int32_t count);
    // Applies a draw's vertex input, pipeline and pass (viewports, scissor,
    // target, requested clears), then resets the caller's clear requests.
    void Submit(DrawCall& call);
    // Moves the context to another window, made current there.
    bool SetWindow(os::GlWindowHandle window);

    // Frames.
    // False only when not forced and the context is not initialised.
    [[nodiscard]] bool BeginFrame(bool force);
    // done, when set, runs once the frame's work has run, with the context.
    void EndFrame(const std::function<void(ImmediateRenderContext&)>& done);
    // Shows the back buffer; a failed swap stops the program.
    void Present();
    // Closes a frame (one forced open when none is; it is never shown) and
    // waits until the GPU is idle.
    void Finish();
    // Follows the window's size as its surface reported it
    // (Window::UpdateSurfaceInfo, read by the device's owner): false when it
    // did not change; else every registered resource hears of the new size
    // and the back buffer becomes the pass target.
    [[nodiscard]] bool UpdateBackBufferSize(std::uint32_t width, std::uint32_t height);

    GlStateCache& Gl() { return m_gl; }
    const GlStateCache& Gl() const { return m_gl; }
    bool IsShuttingDown() const { return m_shuttingDown.load(std::memory_order_acquire); }
    bool InFrame() const { return m_inFrame; }
    bool PresentFlag() const { return m_present; }
    bool SkipDraw() const { return m_skipDraw; }
    // A draw whose resources are not ready sets this; the next DrawArrays is dropped.
    void SetSkipDraw() { m_skipDraw = true; }
    RenderTarget* PassTarget() const { return m_passTarget; }

private:
    using RequestCall = void (*)(void* callable, ImmediateRenderContext& context);
    // The guard shared by clears and blits, for the pass target given.
    bool TargetIsBound(RenderTarget* target);
    void ClearDepthStencilTo(float depth, std::int32_t stencil, std::uint32_t flags);
    // The owner-thread steps, recorded or run at once.
    void ClearColourNow(RenderTarget* target, const float rgba[4]);
    void ClearDepthStencilNow(RenderTarget* target, float depth, std::int32_t stencil,
                              std::uint32_t flags);
    void BlitNow(RenderTarget* target, RenderTarget* source, std::uint32_t mask,
                 const BlitRegion& region);
    void SetProgramNow(ShaderProgram* program);
    void SetRenderTargetNow(RenderTarget* target);
    void DrawArraysNow(std::uint32_t mode, std::int32_t first, std::int32_t count);
    void RecordSubmit(DrawCall& call);
    // A draw recorded off the frame thread, or between frames: the command
    // owns heap copies of its parts. Out of line, so that the frame
    // thread's draws keep a small stack frame.
    [[gnu::noinline]] void RecordDrawCopies(DrawCall& call, RenderPassState* callerPass);
    // Render thread: runs one recorded command (CommandStream.h).
    void ReplayCommand(CommandKind kind, void* arguments);
    // Appends a fixed-kind record when recording; false (nothing done) when not.
    // By value: the arguments stay in registers and are stored once, into
    // the record (a copy through the stack reads them back wider than they
    // were written, which stalls the store forwarding).
    template <typename Arguments>
    [[gnu::always_inline]] bool Record(CommandKind kind, Arguments arguments);
    // Record's path for other threads and between frames, kept out of line
    // so the frame thread's path stays a few instructions.
    template <typename Arguments>
    void RecordUnderLock(CommandKind kind, Arguments arguments);
    // The open list's stream when the caller is the thread that opened the
    // frame and no other thread's records wait: appended to without the lock.
    CommandStream* FrameThreadStream() {
        FrameCommandList* const list = FrameThreadList();
        return list != nullptr ? &list->Commands() : nullptr;
    }
    // That list itself: its draw-part pools are the frame thread's alone
    // (other threads' draws own their copies), so it fills them unlocked too.
    FrameCommandList* FrameThreadList() {
        // The thread first: only the frame thread may read the list unlocked.
        if (CurrentThreadId() != m_frameThread.load(std::memory_order_relaxed) ||
            m_frameList == nullptr || m_sideWaiting->load(std::memory_order_acquire)) {
            return nullptr;
        }
        return m_frameList;
    }
    // A recorded draw on the owner thread: applied only when every resource
    // it uses is ready, else the next DrawArrays is dropped.
    void ExecuteDrawCall(VertexInputBinding* input, PipelineBinding* pipeline,
                         RenderPassState* pass, RenderTarget* passTarget);
    bool DrawResourcesReady(VertexInputBinding* input, PipelineBinding* pipeline);

    // Render thread (RenderThread.cpp).
    bool StartRenderThread(const ContextParams& params);
    void RenderThreadMain(const ContextParams& params);
    void ReplayLoop();
    // Serves the pending request, if any: true when one was served.
    bool ServeRequest();
    // Serves requests, staying a moment after each for the next one.
    void ServeRequests();
    void RunOnRenderThreadWith(RequestCall call, void* callable, bool waitForGpu);
    // Frame steps of a threaded context.
    void BeginThreadedFrame();
    void ExpireRecentBuffers();
    void ReleaseReplayedResources();
    // The frame-state lock for the calling thread, kept as IsResourceReady keeps it.
    void HoldFrameStateLock();
    void DropFrameStateLock();
    // Owner thread: deletes the releases of the current generation.
    void RunReleases(std::vector<GlRelease>& releases);
    // Owner thread of a context without a render thread: the queued ones.
    void RunQueuedReleases();
    // Owner thread, before the GL side goes: every release still queued or
    // recorded runs, and later ones are dropped.
    void CloseReleases();

    GlStateCache m_gl;
    bool m_threaded = false;  // a render thread replays recorded work
    bool m_present = true;
    bool m_inFrame = false;
    bool m_skipDraw = false;
    RenderTarget* m_passTarget = nullptr;
    std::atomic<bool> m_shuttingDown{false};
    // Queue, frame lists, requests, retired buffers and the render thread.
    std::unique_ptr<DeferredContextState> m_deferred;
    // The recording fast path's view of it: the thread that opened the
    // frame, the open list and the deferred state's flag that other threads'
    // records wait.
    std::atomic<std::uint64_t> m_frameThread{0};
    FrameCommandList* m_frameList = nullptr;
    const std::atomic<bool>* m_sideWaiting = nullptr;
};

// Inline: the path of every recorded draw.
inline void ImmediateRenderContext::DrawArrays(std::uint32_t mode, std::int32_t first,
                                               std::int32_t count) {
    if (!Record(CommandKind::DrawArrays, DrawArraysCommand{mode, first, count})) {
        DrawArraysNow(mode, first, count);
        return;
    }
    // A recording thread's readiness checks end with the draw as well.
    ReleaseFrameStateLock();
}

template <typename Callable>
void ImmediateRenderContext::RunOrRecord(Callable&& callable) {
    if (!IsRecording()) {
        callable(*this);
        return;
    }
    RecordCommand(DeferredCommand(m_gl.Generation(), std::forward<Callable>(callable)));
}

template <typename Arguments>
[[gnu::always_inline]] inline bool ImmediateRenderContext::Record(CommandKind kind,
                                                                  Arguments arguments) {
    if (!IsRecording()) return false;
    if (CommandStream* const stream = FrameThreadStream()) {
        stream->Append<Arguments>(kind, m_gl.Generation()) = arguments;
        return true;
    }
    RecordUnderLock(kind, arguments);
    return true;
}

template <typename Arguments>
[[gnu::noinline]] void ImmediateRenderContext::RecordUnderLock(CommandKind kind,
                                                               Arguments arguments) {
    RecordingScope scope(*this);
    scope.Commands().Append<Arguments>(kind, m_gl.Generation()) = arguments;
}

template <typename Callable>
void ImmediateRenderContext::RunOnRenderThread(Callable&& callable, bool waitForGpu) {
    using Type = std::remove_reference_t<Callable>;
    const RequestCall call = [](void* target, ImmediateRenderContext& context) {
        (*static_cast<Type*>(target))(context);
    };
    RunOnRenderThreadWith(call, const_cast<void*>(static_cast<const void*>(&callable)), waitForGpu);
}

}  // namespace mrth::render
