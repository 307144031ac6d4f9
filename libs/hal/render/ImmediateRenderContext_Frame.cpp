// Frames of a context: begin, end, present, finish and the back buffer's size.
// A threaded context records each step for its render thread, which replays
// the frame and swaps at its end; otherwise every step runs at once.
#include "core/Clock.h"
#include "hal/render/DeferredContextState.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t FinishResourceKey = 1;

// Only a thread with a GL context of its own can put a fence in its stream;
// for any other the render thread flushes before replaying.
void MarkFrameFence(GpuFence& fence, const ImmediateRenderContext* self) {
    const RenderDevice* const device = GetRenderDevice();
    const ImmediateRenderContext* const own = device != nullptr ? device->ThreadContext() : nullptr;
    if (own != nullptr && own != self && own->Gl().IsInitialised() && fence.Insert()) return;
    fence.generation = self->Gl().Generation();
    fence.sync = 1;
}

}  // namespace

bool ImmediateRenderContext::BeginFrame(bool force) {
    if (!force && !m_gl.IsInitialised()) return false;
    const bool threaded = m_threaded && m_deferred->queue != nullptr;
    if (threaded) BeginThreadedFrame();

    // The frame's opening step.
    RunOrRecord([](ImmediateRenderContext& context) {
        context.m_present = true;
        context.m_skipDraw = false;
    });
    RunOrRecord([](ImmediateRenderContext& context) { (void)context.m_gl.BeginFrame(); });

    if (threaded) {
        RunOrRecord([](ImmediateRenderContext& context) {
            RenderThreadStats& stats = context.m_deferred->stats;
            const std::uint64_t now = NowNanoseconds();
            stats.previousStart = stats.frameStart;
            stats.frameStart = now;
            stats.idle = stats.frameEnd != 0 ? now - stats.frameEnd : 0;
            stats.interval = stats.previousStart != 0 ? now - stats.previousStart : 0;
        });
        RunOrRecord([](ImmediateRenderContext& context) { context.ExpireRecentBuffers(); });

        // Work recorded between frames follows the opening steps.
        RecordingScope scope(*this);
        DeferredContextState& state = *m_deferred;
        FrameCommandList* const list = scope.OpenList();
        list->Commands().TakeAll(state.ownCommands);
        state.takingOwnCommands = false;
        for (auto& [address, entry] : state.ownResources) {
            list->AddObject(address);
            list->AddResource(std::move(entry.reference), entry.key);
        }
        state.ownResources.clear();
        for (const void* const object : state.pendingObjects) list->AddObject(object);
        state.pendingObjects.clear();
        std::vector<GlRelease>& releases = list->Releases();
        releases.insert(releases.end(), state.ownReleases.begin(), state.ownReleases.end());
        state.ownReleases.clear();
    }
    if (threaded && IsRecording()) {
        // Unit 0 holds the fallback texture for every draw of the frame: the
        // frame keeps it until replayed, whatever the owner does meanwhile.
        AddFrameResource(m_gl.SharedFallbackTexture(), 0);
    }
    m_inFrame = true;
    return true;
}

void ImmediateRenderContext::EndFrame(const std::function<void(ImmediateRenderContext&)>& done) {
    m_inFrame = false;
    RunOrRecord([](ImmediateRenderContext& context) {
        // The used targets' readiness checks run under the target set's
        // mutex: the frame-state lock is taken first, as everywhere else.
        if (context.m_threaded) context.HoldFrameStateLock();
        context.m_gl.EndFrame();
    });
    DeferredContextState& state = *m_deferred;
    if (!m_threaded || state.queue == nullptr) {
        // The frame's end on the owner: what other threads let go of goes now.
        if (!m_threaded) RunQueuedReleases();
        if (done) done(*this);
        return;
    }

    RunOrRecord([](ImmediateRenderContext& context) {
        RenderThreadStats& stats = context.m_deferred->stats;
        stats.frameEnd = NowNanoseconds();
        stats.busy = stats.frameEnd - stats.frameStart;
        ++stats.frames;
        context.ReleaseReplayedResources();
    });
    if (done) RunOrRecord(done);

    if (state.requestServed.exchange(false)) {
        ++state.consecutiveRequestFrames;
    } else {
        state.consecutiveRequestFrames = 0;
    }

    FrameCommandList* list = nullptr;
    {
        // Closed before the hand-over: later recordings wait for the next frame.
        RecordingScope scope(*this);
        list = state.openList;
        if (list != nullptr) TakeSideCommands(state);
        state.openList = nullptr;
        m_frameList = nullptr;
    }
    if (list == nullptr) return;
    if (!IsRecording()) {
        // The owner thread ends a frame of its own: nothing to hand over.
        list->Commands().Clear();
        RunReleases(list->Releases());
        return;
    }
    MarkFrameFence(list->Fence(), this);
    // A readiness check of this thread must not keep the render thread out.
    ReleaseFrameStateLock();
    state.queue->SubmitFrame();
}

void ImmediateRenderContext::Present() {
    if (m_threaded) {
        // The render thread swaps at the end of every replayed frame.
        bool open = false;
        {
            RecordingScope scope(*this);
            open = scope.OpenList() != nullptr;
        }
        if (!open) return;
        if (IsRecording()) {
            RunOrRecord([](ImmediateRenderContext& context) { context.m_gl.SwapBuffers(); });
            return;
        }
    }
    m_gl.SwapBuffers();
}

void ImmediateRenderContext::Finish() {
    const bool shared = m_gl.Params().shared;
    if (!shared) {
        RunOnRenderThread([](ImmediateRenderContext& context) { context.m_present = false; },
                          false);
    }
    if (!m_threaded || m_deferred->queue != nullptr) {
        const auto finished = std::make_shared<Event>();
        if (!m_inFrame) (void)BeginFrame(true);
        if (m_threaded) {
            RecordingScope scope(*this);
            // Woken when the frame is replayed, or when it never will be.
            if (FrameCommandList* const list = scope.OpenList()) list->AddWaiter(finished);
        }
        EndFrame([finished](ImmediateRenderContext& context) {
            context.m_present = false;
            finished->Set();
        });
        finished->Wait();
    }
    RunOnRenderThread(
        [](ImmediateRenderContext&) {
            if (gl.Finish != nullptr) gl.Finish();
        },
        false);
    if (m_threaded && !shared) {
        DropFrameResources(FinishResourceKey);
        RecordingScope scope(*this);
        if (m_deferred->queue != nullptr) {
            for (std::size_t i = 0; i < FrameListQueue::ListCount; ++i) {
                m_deferred->queue->List(i).ClearObjects();
            }
        }
    }
}

bool ImmediateRenderContext::UpdateBackBufferSize(std::uint32_t width, std::uint32_t height) {
    // The size belongs to the state cache, which the owner thread uses.
    bool changed = false;
    RunOnRenderThread(
        [&changed, width, height](ImmediateRenderContext& context) {
            changed = context.m_gl.SetSize(width, height);
        },
        false);
    if (!changed) return false;
    if (RenderDevice* const device = GetRenderDevice()) {
        device->NotifyBackBufferResized(static_cast<std::int32_t>(m_gl.Width()),
                                        static_cast<std::int32_t>(m_gl.Height()));
    }
    SetRenderTarget(nullptr);
    return true;
}

}  // namespace mrth::render
