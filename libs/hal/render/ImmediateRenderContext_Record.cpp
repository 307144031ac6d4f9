// Recording for a context's render thread: the recording scope, frame
// memory, frame references and resources, and the retired buffers that
// readiness checks answer for.
#include <algorithm>

#include "hal/render/DeferredContextState.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/ImmediateRenderContext.h"

namespace mrth::render {
namespace {

// The frame-state locks the calling thread holds: one flag per thread, as
// the recording thread and the render thread both take them.
thread_local std::vector<const DeferredContextState*> t_heldFrameState;

// RetireBuffer starts a buffer's count at this value and each ExpireRecentBuffers pass lowers it:
// 3 becomes 2, then 1, and the third pass erases the entry.
constexpr std::int8_t RetiredFrames = 3;

}  // namespace

// Searches the calling thread's own list, so no lock is needed and the answer says nothing about
// other threads.
bool HoldsFrameState(const DeferredContextState& state) {
    return std::find(t_heldFrameState.begin(), t_heldFrameState.end(), &state) !=
           t_heldFrameState.end();
}

// Taken at most once per thread: however many holds came before, a single DropFrameState gives the
// lock back. It stays held after the return.
void HoldFrameState(DeferredContextState& state) {
    if (HoldsFrameState(state)) return;
    state.frameStateLock.lock();
    t_heldFrameState.push_back(&state);
    ++detail::t_frameStatesHeld;
}

void DropFrameState(DeferredContextState& state) {
    // The counter spares the search when this thread holds no frame state at all; dropping one
    // that isn't held does nothing.
    if (detail::t_frameStatesHeld == 0) return;
    const auto at = std::find(t_heldFrameState.begin(), t_heldFrameState.end(), &state);
    if (at == t_heldFrameState.end()) return;
    t_heldFrameState.erase(at);
    --detail::t_frameStatesHeld;
    state.frameStateLock.unlock();
}

namespace {

// Taken for one step unless the thread already holds it.
class FrameStateScope {
public:
    // Remembers whether this scope took the lock. If an earlier readiness check already holds it,
    // the destructor must leave it held for the draw that follows.
    explicit FrameStateScope(DeferredContextState& state)
        : m_state(state), m_taken(!HoldsFrameState(state)) {
        if (m_taken) HoldFrameState(m_state);
    }
    ~FrameStateScope() {
        if (m_taken) DropFrameState(m_state);
    }
    FrameStateScope(const FrameStateScope&) = delete;
    FrameStateScope& operator=(const FrameStateScope&) = delete;

private:
    DeferredContextState& m_state;
    bool m_taken;
};

}  // namespace

// Scopes nest on one thread: SetViewports keeps one open while AllocateFrameMemory and
// RecordCommand open their own, so recordLock has to allow re-entry.
ImmediateRenderContext::RecordingScope::RecordingScope(ImmediateRenderContext& context)
    : m_context(context) {
    m_context.m_deferred->recordLock.lock();
}

ImmediateRenderContext::RecordingScope::~RecordingScope() {
    m_context.m_deferred->recordLock.unlock();
}

// Picks the stream by frame and thread: the waiting commands between frames, the open list for the
// frame's thread, the side commands for other threads. The reference may be used only while the
// scope is open.
CommandStream& ImmediateRenderContext::RecordingScope::Commands() {
    DeferredContextState& state = *m_context.m_deferred;
    if (state.openList == nullptr) return state.ownCommands;
    // A relaxed load is enough, as BeginThreadedFrame stores the id under the same recordLock.
    if (CurrentThreadId() != state.frameThread.load(std::memory_order_relaxed)) {
        // BeginFrame is still recording its opening steps and has yet to move ownCommands over.
        // Joining them keeps this command behind those steps and behind earlier waiting work.
        if (state.takingOwnCommands) return state.ownCommands;
        // The frame thread takes this lock before it moves them over.
        state.sideWaiting.store(true, std::memory_order_release);
        return state.sideCommands;
    }
    // Keeps the order of recording: if another thread records A and the frame's thread then
    // records B, the list gets A before B.
    TakeSideCommands(state);
    return state.openList->Commands();
}

// Needs recordLock held and a frame open. EndFrame calls it a last time before closing the list,
// so that no side command is left behind.
void TakeSideCommands(DeferredContextState& state) {
    if (!state.sideWaiting.load(std::memory_order_acquire)) return;
    state.openList->Commands().TakeAll(state.sideCommands);
    state.sideWaiting.store(false, std::memory_order_relaxed);
}

// Null between frames. BeginThreadedFrame and EndFrame change it under recordLock, so the answer
// holds only as long as the scope does.
FrameCommandList* ImmediateRenderContext::RecordingScope::OpenList() const {
    return m_context.m_deferred->openList;
}

void ImmediateRenderContext::RecordCommand(DeferredCommand&& command) {
    RecordingScope scope(*this);
    scope.Commands().AppendCallable(std::move(command));
}

// Empty when not recording or when no frame is open; the caller then needs storage of its own, as
// SetViewports has.
FrameMemory ImmediateRenderContext::AllocateFrameMemory(std::uint64_t size) {
    if (!IsRecording()) return {};
    RecordingScope scope(*this);
    FrameCommandList* const list = scope.OpenList();
    return list != nullptr ? list->Allocate(size) : FrameMemory{};
}

void ImmediateRenderContext::AddFrameReference(const void* object) {
    if (object == nullptr) return;
    RecordingScope scope(*this);
    if (FrameCommandList* const list = scope.OpenList()) {
        list->AddObject(object);
    } else {
        // BeginFrame hands these addresses to the next frame's list.
        m_deferred->pendingObjects.push_back(object);
    }
}

void ImmediateRenderContext::AddFrameResource(std::shared_ptr<const void> resource,
                                              std::uint32_t key) {
    if (!m_threaded || !m_deferred->running.load(std::memory_order_acquire) || !resource) return;
    AddFrameReference(resource.get());
    RecordingScope scope(*this);
    if (FrameCommandList* const list = scope.OpenList()) {
        list->AddResource(std::move(resource), key);
    } else {
        // Read before the move below empties the pointer. try_emplace keeps the first entry for an
        // address: added with key 0 and then key 1, it stays under key 0.
        const void* const address = resource.get();
        m_deferred->ownResources.try_emplace(address, FrameResource{std::move(resource), key});
    }
}

void ImmediateRenderContext::DropFrameResources(std::uint32_t key) {
    RecordingScope scope(*this);
    DeferredContextState& state = *m_deferred;
    if (state.queue != nullptr) {
        for (std::size_t i = 0; i < FrameListQueue::ListCount; ++i) {
            state.queue->List(i).DropResources(key);
        }
    }
    std::erase_if(state.ownResources, [key](const auto& entry) { return entry.second.key == key; });
}

bool ImmediateRenderContext::IsResourceReady(const void* resource) {
    if (!m_threaded || resource == nullptr) return true;
    // Only buffers retire, and they answer by id (IsBufferReady); the lock
    // is taken all the same, as the draw that follows expects it held.
    HoldFrameState(*m_deferred);
    return true;
}

// The lock stays held after the return, so the answer can't change before the draw that relies on
// it.
bool ImmediateRenderContext::IsBufferReady(std::uint64_t bufferId) {
    if (!m_threaded) return true;
    DeferredContextState& state = *m_deferred;
    HoldFrameState(state);
    return state.retiredBuffers.count(bufferId) == 0;
}

void ImmediateRenderContext::HoldFrameStateLock() {
    HoldFrameState(*m_deferred);
}

void ImmediateRenderContext::DropFrameStateLock() {
    DropFrameState(*m_deferred);
}

// ExpireRecentBuffers reads the id through this plain pointer, so the buffer must live until then
// or be taken off the list first.
void ImmediateRenderContext::AddDynamicBuffer(GpuBuffer* buffer) {
    if (!m_threaded || buffer == nullptr) return;
    const std::lock_guard lock(m_deferred->dynamicLock);
    m_deferred->dynamicBuffers.push_back(buffer);
}

void ImmediateRenderContext::RetireBuffer(GpuBuffer* buffer) {
    if (!m_threaded || buffer == nullptr || !IsRecording()) return;
    DeferredContextState& state = *m_deferred;
    {
        // Left on the list, the buffer would have its retirement erased by the next expiry.
        // dynamicLock is let go before the frame-state lock is taken: ExpireRecentBuffers nests
        // them the other way round, and holding both here could deadlock.
        const std::lock_guard lock(state.dynamicLock);
        std::erase(state.dynamicBuffers, buffer);
    }
    const FrameStateScope hold(state);
    // Retiring the same id again starts its count afresh.
    state.retiredBuffers[buffer->id] = RetiredFrames;
}

std::int32_t ImmediateRenderContext::RetiredBufferCount(std::uint64_t bufferId) {
    DeferredContextState& state = *m_deferred;
    const FrameStateScope hold(state);
    const auto at = state.retiredBuffers.find(bufferId);
    return at != state.retiredBuffers.end() ? at->second : 0;
}

void ImmediateRenderContext::QueueRelease(GlRelease release) {
    // Stamped now, so that RunReleases can tell whether the name still belongs to the current GL
    // state.
    release.generation = m_gl.Generation();
    RecordingScope scope(*this);
    DeferredContextState& state = *m_deferred;
    if (state.releasesClosed) return;
    // With a frame open, a threaded context's release travels with that frame. Otherwise it waits
    // in ownReleases for the next BeginFrame or, without a render thread, for EndFrame.
    FrameCommandList* const list = m_threaded ? scope.OpenList() : nullptr;
    (list != nullptr ? list->Releases() : state.ownReleases).push_back(release);
}

std::size_t ImmediateRenderContext::QueuedReleaseCount() {
    RecordingScope scope(*this);
    return m_deferred->ownReleases.size();
}

void ImmediateRenderContext::RunReleases(std::vector<GlRelease>& releases) {
    // Names of an earlier GL state may belong to new objects by now.
    const std::uint64_t generation = m_gl.Generation();
    for (const GlRelease& release : releases) {
        // A release stamped 4 is skipped once the generation is 5, and the clear below forgets it
        // too.
        if (release.generation == generation) DeleteGlObjectNow(release);
    }
    releases.clear();
}

void ImmediateRenderContext::RunQueuedReleases() {
    std::vector<GlRelease> releases;
    {
        RecordingScope scope(*this);
        // Swapped out under the lock and run after it, so that GL deletions don't hold up threads
        // that record.
        releases.swap(m_deferred->ownReleases);
    }
    if (!releases.empty()) RunReleases(releases);
}

void ImmediateRenderContext::CloseReleases() {
    std::vector<GlRelease> releases;
    {
        RecordingScope scope(*this);
        DeferredContextState& state = *m_deferred;
        // Set under the same lock as the swap: a release queued later is dropped instead of
        // landing in a list nobody empties.
        state.releasesClosed = true;
        releases.swap(state.ownReleases);
        // Frames that will never be replayed still hold theirs.
        if (state.queue != nullptr) {
            for (std::size_t i = 0; i < FrameListQueue::ListCount; ++i) {
                std::vector<GlRelease>& recorded = state.queue->List(i).Releases();
                releases.insert(releases.end(), recorded.begin(), recorded.end());
                recorded.clear();
            }
        }
    }
    // Without a platform context there is nothing to delete with, so the collected names are just
    // forgotten.
    if (m_gl.PlatformContext() != nullptr) {
        RunReleases(releases);
    }
}

std::size_t ImmediateRenderContext::PendingCommandCount() {
    RecordingScope scope(*this);
    return m_deferred->ownCommands.Size();
}

const RenderThreadStats& ImmediateRenderContext::FrameTimes() const {
    return m_deferred->stats;
}

void ImmediateRenderContext::ExpireRecentBuffers() {
    DeferredContextState& state = *m_deferred;
    // Held on: the draws that follow check readiness against this map.
    HoldFrameState(state);
    if (!state.retiredBuffers.empty()) {
        ++state.retiredFrames;
        for (auto at = state.retiredBuffers.begin(); at != state.retiredBuffers.end();) {
            // erase already returns the next entry, which is why the loop header has no increment.
            at = --at->second <= 0 ? state.retiredBuffers.erase(at) : std::next(at);
        }
    } else {
        state.retiredFrames = 0;
    }
    const std::lock_guard lock(state.dynamicLock);
    // Runs after the countdown and ignores it: a buffer listed as dynamic is ready again at once,
    // even with 2 frames left.
    for (GpuBuffer* const buffer : state.dynamicBuffers) state.retiredBuffers.erase(buffer->id);
    state.dynamicBuffers.clear();
}

void ImmediateRenderContext::ReleaseReplayedResources() {
    // The render thread's own list: nothing records into it while replayed.
    if (FrameCommandList* const list = m_deferred->replaying) list->DropResources(0);
}

void ImmediateRenderContext::BeginThreadedFrame() {
    RecordingScope scope(*this);
    DeferredContextState& state = *m_deferred;
    FrameCommandList& list = state.queue->RecordList();
    // Key-0 references of a list that was never replayed still guard
    // recorded work: they move on to the new frame.
    list.TakeResources(0, state.ownResources);
    // So do its releases: they run at the end of the new frame.
    std::vector<GlRelease>& releases = list.Releases();
    // Saved before Reset; BeginFrame moves them from here into the new frame's list.
    state.ownReleases.insert(state.ownReleases.end(), releases.begin(), releases.end());
    releases.clear();
    list.Reset();
    state.frameThread.store(CurrentThreadId(), std::memory_order_relaxed);
    state.openList = &list;
    m_frameThread.store(CurrentThreadId(), std::memory_order_relaxed);
    m_frameList = &list;
    // Stays set until BeginFrame has moved ownCommands over; Commands() sends other threads there
    // meanwhile.
    state.takingOwnCommands = true;
}

}  // namespace mrth::render
