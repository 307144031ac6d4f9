#pragma once
// One frame's recording for a context's render thread: the commands in
// order, the frame memory they point into, the draw parts they use, the
// fence the render thread waits for before replaying, and the references
// that keep resources alive until the frame has been replayed.
//
// A list is filled under its context's recording mutex, handed to the
// render thread through the frame-list queue's barrier and reset by the
// main thread when it takes the list back for recording.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Event.h"
#include "hal/render/CommandStream.h"
#include "hal/render/DrawPartPool.h"
#include "hal/render/GlRelease.h"
#include "hal/render/GpuFence.h"
#include "hal/render/LinearFrameAllocator.h"
#include "hal/render/PipelineBinding.h"
#include "hal/render/RenderPassState.h"
#include "hal/render/VertexInputBinding.h"

namespace mrth::render {

// A block of frame memory; heap is 1 when the arena was full.
struct FrameMemory {
    std::uint64_t size = 0;
    void* pointer = nullptr;
    std::uint32_t heap = 0;
};

// A shared reference a frame keeps, with the key that releases it early.
struct FrameResource {
    std::shared_ptr<const void> reference;
    std::uint32_t key = 0;
};
using FrameResourceMap = std::unordered_map<const void*, FrameResource>;

// Draw parts of a frame list's pools: blocks of 16, each new block as large
// as the others together.
constexpr std::size_t FrameListPoolBlock = 16;

class FrameCommandList {
public:
    FrameCommandList();
    // Wakes whoever still waits for this frame.
    ~FrameCommandList();
    FrameCommandList(const FrameCommandList&) = delete;
    FrameCommandList& operator=(const FrameCommandList&) = delete;

    CommandStream& Commands() { return m_commands; }
    // size bytes at alignment 16 from the arena, else from the heap; valid
    // until the list is reset.
    FrameMemory Allocate(std::uint64_t size);
    LinearFrameAllocator& Allocator() { return m_allocator; }
    const std::vector<FrameMemory>& Scratch() const { return m_scratch; }
    GpuFence& Fence() { return m_fence; }

    DrawPartPool<VertexInputBinding>& VertexInputs() { return m_vertexInputs; }
    DrawPartPool<PipelineBinding>& Pipelines() { return m_pipelines; }
    DrawPartPool<RenderPassState>& Passes() { return m_passes; }

    // References are kept under their own lock: the render thread lets go
    // of a replayed frame's while another thread drops a key from every list.
    // An existing entry is kept as it is.
    void AddResource(std::shared_ptr<const void> reference, std::uint32_t key);
    bool HasResource(const void* resource) const;
    std::size_t ResourceCount() const;
    // Releases every reference with the key.
    void DropResources(std::uint32_t key);
    // Releases every reference, whatever its key.
    void DropAllResources();
    // Moves the references with the key into the map (kept there when
    // already present).
    void TakeResources(std::uint32_t key, FrameResourceMap& into);

    void AddObject(const void* object) { m_objects.insert(object); }
    bool References(const void* object) const { return m_objects.count(object) != 0; }
    void ClearObjects() { m_objects.clear(); }

    // Waiters for the frame's replay. Once the list is abandoned (its queue
    // stopped) or reset, or when it is destroyed, every waiter is woken,
    // and a waiter added to an abandoned list at once.
    void AddWaiter(std::shared_ptr<Event> waiter);
    void WakeWaiters();
    void Abandon();

    // GL objects to delete once the frame's commands have run (GlRelease.h).
    // Reset leaves them: the recording thread carries them on, they must run.
    std::vector<GlRelease>& Releases() { return m_releases; }

    // Ready for a new recording: commands destroyed, heap scratch freed,
    // draw parts returned, references released, the arena rewound.
    void Reset();

private:
    LinearFrameAllocator m_allocator;
    CommandStream m_commands;
    std::vector<FrameMemory> m_scratch;
    GpuFence m_fence;
    DrawPartPool<VertexInputBinding> m_vertexInputs{FrameListPoolBlock};
    DrawPartPool<PipelineBinding> m_pipelines{FrameListPoolBlock};
    DrawPartPool<RenderPassState> m_passes{FrameListPoolBlock};
    mutable std::mutex m_resourceLock;
    FrameResourceMap m_resources;
    std::unordered_set<const void*> m_objects;
    std::vector<GlRelease> m_releases;

    std::mutex m_waiterLock;
    std::vector<std::shared_ptr<Event>> m_waiters;
    bool m_abandoned = false;
};

}  // namespace mrth::render
