#pragma once
// One GL vertex array object shared by the device's vertex-array cache and
// the draw bindings that use it. Handles come from a process-wide pool of
// 10240 slots (with the shared pointer's counts beside the handle), and
// from the heap once every slot is taken.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mrth::render {

class GlStateCache;

class VertexArrayHandle {
public:
    VertexArrayHandle() = default;
    // Deletes the GL object, when it still has one.
    ~VertexArrayHandle() { Delete(); }
    VertexArrayHandle(const VertexArrayHandle&) = delete;
    VertexArrayHandle& operator=(const VertexArrayHandle&) = delete;

    // Makes the GL object when it has none, stamps the handle with the main
    // context's generation and the application time, and binds it through
    // the context's state cache. Owner thread of the context.
    void Bind(GlStateCache& state);
    // Deletes the GL object (unbinding it first from the calling thread's
    // context when bound there); the handle stays and can be bound again.
    void Delete();

    std::uint32_t Name() const { return m_name; }
    std::uint64_t FrameIndex() const { return m_frameIndex; }
    float LastUseSeconds() const { return m_lastUseSeconds; }
    void SetLastUseSeconds(float seconds) { m_lastUseSeconds = seconds; }

private:
    // The main context's generation when the GL object was made; 2 without one.
    std::uint64_t m_frameIndex = 2;
    std::uint32_t m_name = 0;
    float m_lastUseSeconds = 0.0f;
};

// A handle from the pool, or from the heap when the pool is full.
std::shared_ptr<VertexArrayHandle> MakeVertexArrayHandle();

// The process-wide slot pool, made on first use. It outlives every handle:
// it is never torn down, and the GL objects of handles still alive at exit
// go with their contexts.
class VertexArrayHandlePool {
public:
    static constexpr std::size_t SlotCount = 10240;
    static constexpr std::size_t SlotBytes = 48;
    static constexpr std::size_t SlotAlignment = 16;

    static VertexArrayHandlePool& Instance();

    // A free slot, or null when all are taken.
    void* TakeSlot();
    // Returns a slot; false when the address is not one of the pool's.
    bool GiveBack(void* slot);
    std::size_t LiveCount() const;

private:
    VertexArrayHandlePool();
    struct Storage;
    Storage& m_storage;
};

}  // namespace mrth::render
