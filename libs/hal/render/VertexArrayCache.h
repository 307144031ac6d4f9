#pragma once
// The device's vertex-array cache: draws with the same index buffer, vertex
// buffers and vertex layout share one vertex array object. Handles no draw
// has used for more than 10 seconds of application time, and the GL objects
// of handles whose buffers were destroyed, go at the sweep that runs once a
// frame (the cache is a frame-end hook of the device).
//
// Find may run on any thread (under the map mutex); Acquire, Sweep and
// Purge run on the main context's owner thread; the destroyed-buffer
// records come from any thread (under the list mutex).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "hal/render/DestroyedBufferListener.h"
#include "hal/render/FrameEndHook.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/VertexArrayHandle.h"

namespace mrth::render {

struct GpuBuffer;
class VertexInputBinding;

struct VertexArrayKey {
    const GpuBuffer* indexBuffer = nullptr;
    std::array<const GpuBuffer*, VertexStreamSlots> vertexBuffers{};  // up to the first null
    std::uint32_t vertexBufferCount = 0;
    std::uint32_t indexName = 0;
    std::array<std::uint32_t, VertexStreamSlots> vertexNames{};  // up to the first 0
    std::uint32_t vertexNameCount = 0;
    std::uint32_t layoutHash = 0;

    static VertexArrayKey Of(const VertexInputBinding& binding);

    // By index buffer, index name, layout hash, then the vertex buffer and
    // name lists element by element (a prefix first).
    bool operator<(const VertexArrayKey& other) const;
};

// While it exists it is the process's destroyed-buffer listener, so that
// VertexBuffer::Destroy and IndexBuffer::Destroy reach it.
class VertexArrayCache : public FrameEndHook, public DestroyedBufferListener {
public:
    // Unused for longer than this and held by the cache alone: swept.
    static constexpr float MaxIdleSeconds = 10.0f;

    VertexArrayCache();
    // Deletes the GL objects of every entry.
    ~VertexArrayCache() override;

    // The handle stored for the binding's buffers and layout, or null.
    std::shared_ptr<VertexArrayHandle> Find(const VertexInputBinding& binding);
    // The handle for the binding, made and stored when missing, bound on
    // the context (made when it has no GL object).
    std::shared_ptr<VertexArrayHandle> Acquire(const VertexInputBinding& binding,
                                               GlStateCache& state);
    // Drops idle entries held by the cache alone, then deletes the GL
    // objects of entries that use a buffer destroyed since the last sweep
    // (the entries stay, and get a new object at their next bind).
    void Sweep();
    // Deletes every entry's GL object and drops the entries held by the
    // cache alone; before the context goes away.
    void Purge();
    void OnFrameEnd() override { Sweep(); }

    // Records buffers on their way out (names and objects, once each).
    void NoteDestroyedVertexBuffer(std::uint32_t name, const GpuBuffer* buffer) override;
    void NoteDestroyedIndexBuffer(std::uint32_t name, const GpuBuffer* buffer) override;

    std::size_t Size() const;
    std::size_t DestroyedVertexBufferCount() const;

private:
    bool UsesDestroyedBuffer(const VertexArrayKey& key) const;

    mutable std::mutex m_mapMutex;
    std::map<VertexArrayKey, std::shared_ptr<VertexArrayHandle>> m_entries;

    // Sorted, without duplicates; emptied by the sweep that applies them.
    mutable std::mutex m_listMutex;
    std::vector<std::uint32_t> m_destroyedIndexNames;
    std::vector<std::uint32_t> m_destroyedVertexNames;
    std::vector<const GpuBuffer*> m_destroyedIndexBuffers;
    std::vector<const GpuBuffer*> m_destroyedVertexBuffers;
};

}  // namespace mrth::render
