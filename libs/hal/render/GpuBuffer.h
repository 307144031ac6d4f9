#pragma once
// One GL buffer object (vertex, index, pixel-transfer or storage data) and
// its mapping state. BufferInterface creates, maps, updates and destroys it;
// the creator fills size, allocated size and usage flags after creation.
//
// Dynamic buffers (kind 1) are listed by a main context that replays on a
// render thread of its own, and a buffer leaving (destroyed or moved from)
// is retired there for three frames, so that recorded work can tell
// whether the buffer still exists. Retirement goes by the buffer's id, not
// its address: a new buffer made at the address of a retired one is a
// different buffer, and work recorded for it runs. This client's main
// context runs on the main thread and keeps neither.

#include <atomic>
#include <cstdint>

namespace mrth::render {

// Usage flag bits.
constexpr std::uint32_t BufferUsageDynamic = 1u << 0;      // dynamic usage chosen at creation
constexpr std::uint32_t BufferUsagePersistent = 1u << 1;   // a persistent mapping is wanted
constexpr std::uint32_t BufferUsagePermanent = 1u << 2;    // shown in profiler labels only
constexpr std::uint32_t BufferUsageCreatorMark = 1u << 3;  // stored, no effect
constexpr std::uint32_t BufferUsageMapFailed = 1u << 4;    // a mapped update fell back to an upload

// Kind 1 marks a dynamic buffer, registered with the main context.
constexpr std::uint32_t DynamicBufferKind = 1;
constexpr std::uint32_t StaticBufferKind = 3;

// A new buffer id; never 0.
std::uint64_t NextGpuBufferId();

struct GpuBuffer {
    // Stamped with the current generation and a new id, everything else empty.
    GpuBuffer();
    // Leaves the context's list; the GL buffer goes only with BufferInterface::Destroy.
    ~GpuBuffer();
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;
    // Copies every field but the id and takes the GL name and the persistent
    // mapping: the source keeps neither and leaves the context's list, this
    // one joins it.
    GpuBuffer(GpuBuffer&& other) noexcept;
    GpuBuffer& operator=(GpuBuffer&&) = delete;

    void RegisterWithContext();
    // Retires the buffer's id with a render-thread main context, and gives
    // the buffer a new one: whatever it holds next is another buffer to
    // recorded work.
    void UnregisterFromContext();

    bool IsPersistentlyMapped() const { return mappedPointer != nullptr; }
    bool WantsPersistent() const { return (usageFlags & BufferUsagePersistent) != 0; }
    bool IsBusy() const { return busy.load(std::memory_order_acquire) != 0; }

    // The main context's generation at creation; 2 without a device or main context.
    std::uint64_t generation = 2;
    // Unique among the buffers of the process; recorded work carries it.
    std::uint64_t id = 0;
    std::uint32_t kind = StaticBufferKind;
    std::uint32_t name = 0;         // GL name; 0 when no buffer exists
    void* mappedPointer = nullptr;  // whole-buffer persistent mapping, or null
    std::int32_t mapType = 0;       // of the persistent mapping (7 or 8)
    std::uint32_t mapOffset = 0;    // of the last mapped range
    std::uint32_t mapLength = 0;
    std::uint32_t size = 0;           // bytes users address
    std::uint32_t allocatedSize = 0;  // bytes of the GL data store
    std::uint32_t usageFlags = 0;
    std::atomic<std::uint8_t> busy{0};  // 1 between Map and Unmap
};

}  // namespace mrth::render
