#pragma once
// What a threaded ImmediateRenderContext keeps for recording and for its
// render thread: the frame-list queue, the open and replayed lists, the
// commands and references recorded between frames, the synchronous
// request slot, the retired-buffer map and the thread with its events.
//
// Locks: the recording mutex guards the open list pointer (the frame thread
// reads its own writes without it), the side and own command streams, the own resource set, the
// pending objects and the releases (any thread may record); the frame-state mutex guards the
// retired-buffer map and the replayed list pointer; the dynamic-buffer mutex guards that list.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/AtomicEvent.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "hal/render/CommandStream.h"
#include "hal/render/FrameCommandList.h"
#include "hal/render/FrameListQueue.h"
#include "hal/render/GlRelease.h"
#include "hal/render/GpuFence.h"
#include "hal/render/ImmediateRenderContext.h"

namespace mrth::render {

class ImmediateRenderContext;
struct GpuBuffer;

// Frame times of the render thread, in nanoseconds of the process clock.
struct RenderThreadStats {
    std::uint64_t frameStart = 0;
    std::uint64_t frameEnd = 0;
    std::uint64_t previousStart = 0;
    std::uint64_t idle = 0;      // start minus the previous end
    std::uint64_t interval = 0;  // start minus the previous start
    std::uint64_t busy = 0;      // end minus start
    std::uint64_t frames = 0;    // frames ended
};

// One synchronous request, on the caller's stack until done is set.
struct RenderThreadRequest {
    void (*call)(void* callable, ImmediateRenderContext& context) = nullptr;
    void* callable = nullptr;
    bool waitForGpu = false;
    bool callerHasContext = false;  // a reply fence is worth making
    GpuFence callerFence;
    GpuFence replyFence;
    AtomicEvent done;
};

struct DeferredContextState {
    DeferredContextState() {
        ownResources.max_load_factor(1.0f);
        retiredBuffers.max_load_factor(1.0f);
    }

    std::unique_ptr<FrameListQueue> queue;

    std::recursive_mutex recordLock;
    FrameCommandList* openList = nullptr;
    // The thread that opened the frame appends its fixed records to the
    // open list without the lock. Other threads' records wait in the side
    // stream (under the lock), which the frame thread moves into the list
    // before its next record once sideWaiting is set, and at the frame's end.
    std::atomic<std::uint64_t> frameThread{0};
    CommandStream sideCommands;
    std::atomic<bool> sideWaiting{false};
    CommandStream ownCommands;
    // From the frame's opening until the work recorded between frames has
    // moved into it: other threads' records join that work, not the side
    // stream, which the opening steps would take first.
    bool takingOwnCommands = false;
    FrameResourceMap ownResources;
    std::vector<const void*> pendingObjects;
    // GL objects left for the owner thread: moved into the next frame with a
    // render thread, else deleted at the owner's next frame end. Closed (and
    // dropped from then on) once the context lets go of its GL side.
    std::vector<GlRelease> ownReleases;
    bool releasesClosed = false;

    // Requests: one caller at a time; posting and stopping exclude each other.
    std::mutex requestCallers;
    std::mutex requestLock;
    std::atomic<RenderThreadRequest*> pendingRequest{nullptr};
    std::atomic<bool> requestServed{false};
    std::int32_t consecutiveRequestFrames = 0;

    std::atomic<bool> running{true};
    std::atomic<bool> initDone{false};
    bool initResult = false;
    Event loopExited;
    Event mayDestroy;
    Event threadFinished;
    Thread thread;

    std::mutex frameStateLock;
    FrameCommandList* replaying = nullptr;
    // Buffer ids, not addresses: a new buffer may take a retired one's place.
    std::unordered_map<std::uint64_t, std::int8_t> retiredBuffers;
    std::int32_t retiredFrames = 0;

    std::mutex dynamicLock;
    std::vector<GpuBuffer*> dynamicBuffers;

    RenderThreadStats stats;
};

// The frame-state lock with its per-thread held flag: taken once by a
// thread and kept until dropped.
bool HoldsFrameState(const DeferredContextState& state);
void HoldFrameState(DeferredContextState& state);
void DropFrameState(DeferredContextState& state);

// Under the recording mutex, with a list open: other threads' records
// waiting in the side stream move to the end of the open list.
void TakeSideCommands(DeferredContextState& state);

}  // namespace mrth::render
