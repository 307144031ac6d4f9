#pragma once
// What a draw's vertices come from: a vertex layout, up to eight vertex
// buffers (slot = stream index) and an index buffer, with the GL names last
// seen on them and the shared vertex array object the device's cache holds
// for this set of buffers and layout.
//
// Used on the thread that builds the draw and on the context's owner
// thread, never on two at once.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hal/render/GlStateCache.h"

namespace mrth::render {

struct GpuBuffer;
class VertexArrayHandle;
class VertexLayout;
struct VertexAttributeDesc;

class VertexInputBinding {
public:
    // Flag bit 0: never use a cached vertex array object.
    static constexpr std::uint32_t NeverCacheVertexArray = 1;

    VertexInputBinding() = default;
    VertexInputBinding(const VertexInputBinding& other) = default;  // shares the vertex array
    VertexInputBinding& operator=(const VertexInputBinding& other) = default;
    ~VertexInputBinding() = default;

    // Layout id -1, no layout, no buffers, flags 0, vertex array released.
    void Clear();
    // Keeps the vertex array only when the new layout equals the current
    // one; then takes the first count buffers (at most eight) and refreshes
    // the names.
    void SetLayout(const VertexLayout* layout, std::size_t count, GpuBuffer* const* buffers);
    void SetIndexBuffer(GpuBuffer* buffer) { m_indexBuffer = buffer; }
    // Reads the vertex buffers' GL names; a change (or flag bit 0) releases
    // the vertex array.
    void RefreshBufferNames();
    // Refreshes every name, then, where the device caches vertex arrays and
    // flag bit 0 is clear, looks up the cached one for this binding. True
    // when a vertex array with a GL name is held afterwards.
    bool Prepare();
    // Makes and binds a vertex array through the device's cache and sets up
    // its index buffer and attribute arrays.
    void BindUncached(GlStateCache& state);
    void ReleaseVertexArray() { m_vertexArray.reset(); }

    std::int32_t LayoutId() const { return m_layoutId; }
    void SetLayoutId(std::int32_t id) { m_layoutId = id; }
    const VertexLayout* Layout() const { return m_layout; }
    GpuBuffer* VertexBuffer(std::size_t slot) const { return m_vertexBuffers[slot]; }
    GpuBuffer* IndexBuffer() const { return m_indexBuffer; }
    // The ids of the buffers as they are now, kept with a recorded copy:
    // replay checks those, never a buffer that may since have gone.
    void StampBufferIds();
    std::uint64_t VertexBufferId(std::size_t slot) const { return m_vertexBufferIds[slot]; }
    std::uint64_t IndexBufferId() const { return m_indexBufferId; }
    std::uint32_t Flags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    const std::shared_ptr<VertexArrayHandle>& VertexArray() const { return m_vertexArray; }
    std::uint32_t IndexName() const { return m_indexName; }
    std::uint32_t VertexName(std::size_t slot) const { return m_vertexNames[slot]; }
    std::size_t BufferCount() const;

private:
    std::int32_t m_layoutId = -1;
    const VertexLayout* m_layout = nullptr;
    GpuBuffer* m_vertexBuffers[VertexStreamSlots] = {};
    GpuBuffer* m_indexBuffer = nullptr;
    std::uint32_t m_flags = 0;
    std::shared_ptr<VertexArrayHandle> m_vertexArray;
    std::uint32_t m_indexName = 0;
    std::uint32_t m_vertexNames[VertexStreamSlots] = {};
    std::uint64_t m_vertexBufferIds[VertexStreamSlots] = {};
    std::uint64_t m_indexBufferId = 0;
};

// Same attributes field by field (names included), offsets and strides.
bool SameVertexLayout(const VertexLayout* a, const VertexLayout* b);

// Points attribute array `location` at the bound array buffer in the
// attribute's vertex format. Unsigned integer shader inputs (uint, uvec)
// take the integer form, so their values arrive unconverted.
void SetVertexAttributePointer(std::uint32_t location, const VertexAttributeDesc& attribute,
                               std::uint32_t stride, std::uint32_t offset);

// Points every attribute of layout at its stream's buffer (streamBuffers is
// indexed by stream slot) and turns its array on; an attribute the program
// does not use has its array turned off and still takes its location.
void PointVertexAttributes(const VertexLayout& layout, const std::uint32_t* streamBuffers);

}  // namespace mrth::render
