/*
 * Turns a set of buffers and a layout into a vertex array object ready for a draw. Prepare
 * compares the buffers' current GL names with those last seen, drops the held array when one
 * differs and asks the device's cache for another. BindUncached makes or rebinds an array and
 * records the index buffer and attribute pointers in it, working from the names the refresh
 * stored. A held array is thus only as current as the last refresh.
 */
#include "hal/render/VertexInputBinding.h"

#include <cstring>

#include "hal/render/Formats.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/VertexLayout.h"

namespace mrth::render {
namespace {

// The hash is left out because the layouts' hashes have been compared already; the name comes last
// as the costliest comparison.
bool SameAttribute(const VertexAttributeDesc& a, const VertexAttributeDesc& b) {
    return a.stream == b.stream && a.format == b.format && a.normalised == b.normalised &&
           a.usage == b.usage && a.usageIndex == b.usageIndex && a.name == b.name;
}

}  // namespace

bool SameVertexLayout(const VertexLayout* a, const VertexLayout* b) {
    // Also the answer for two null layouts, which count as equal.
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    // Cheap checks first. Equal hashes do not prove equal layouts, so the field comparison below
    // still has to run.
    if (a->Hash() != b->Hash() || a->Count() != b->Count() ||
        a->StreamCount() != b->StreamCount()) {
        return false;
    }
    for (std::size_t i = 0; i < a->Count(); ++i) {
        if (!SameAttribute(a->Attribute(i), b->Attribute(i)) || a->Offset(i) != b->Offset(i)) {
            return false;
        }
    }
    // The layout hash takes in only the first StreamCount strides, so all eight are compared here.
    for (std::size_t stream = 0; stream < MaxVertexStreams; ++stream) {
        if (a->Stride(stream) != b->Stride(stream)) return false;
    }
    return true;
}

void SetVertexAttributePointer(std::uint32_t location, const VertexAttributeDesc& attribute,
                               std::uint32_t stride, std::uint32_t offset) {
    const VertexFormatInfo& format = GetVertexFormatInfo(attribute.format);
    // With an array buffer bound, GL reads this pointer argument as a byte offset into that
    // buffer.
    const auto* const pointer = reinterpret_cast<const void*>(std::uintptr_t{offset});
    // The integer form has no normalise parameter, so attribute.normalised has no effect on this
    // path.
    if (format.glslType[0] == 'u') {
        gl.VertexAttribIPointer(location, static_cast<GLint>(format.components), format.glType,
                                static_cast<GLsizei>(stride), pointer);
        return;
    }
    gl.VertexAttribPointer(location, static_cast<GLint>(format.components), format.glType,
                           attribute.normalised ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                           pointer);
}

void PointVertexAttributes(const VertexLayout& layout, const std::uint32_t* streamBuffers) {
    // Stands for no buffer bound yet. Starting at 0 would skip the bind for a first stream whose
    // name is 0 and leave whatever was bound before.
    std::uint32_t boundBuffer = ~0u;
    for (std::size_t j = 0; j < layout.Count(); ++j) {
        const VertexAttributeDesc& attribute = layout.Attribute(j);
        const auto location = static_cast<std::uint32_t>(j);
        if (attribute.usage == UnusedAttributeUsage) {
            gl.DisableVertexAttribArray(location);
            continue;
        }
        const auto stream = static_cast<std::size_t>(attribute.stream);
        // The pointer call below captures the buffer bound at that moment, so the bind has to come
        // first. Streams 0 and 1 both on buffer 5 need one bind for a run of their attributes.
        if (streamBuffers[stream] != boundBuffer) {
            boundBuffer = streamBuffers[stream];
            gl.BindBuffer(GL_ARRAY_BUFFER, boundBuffer);
        }
        gl.EnableVertexAttribArray(location);
        SetVertexAttributePointer(location, attribute, layout.Stride(stream), layout.Offset(j));
    }
}

// Counts filled slots, not the highest one in use: A, null, B gives 2.
std::size_t VertexInputBinding::BufferCount() const {
    std::size_t count = 0;
    for (const GpuBuffer* const buffer : m_vertexBuffers) count += buffer != nullptr ? 1 : 0;
    return count;
}

void VertexInputBinding::Clear() {
    m_layoutId = -1;
    m_layout = nullptr;
    std::memset(m_vertexBuffers, 0, sizeof(m_vertexBuffers));
    m_indexBuffer = nullptr;
    m_flags = 0;
    // Gives up this binding's share only; copies of the binding keep the vertex array alive.
    m_vertexArray.reset();
    m_indexName = 0;
    std::memset(m_vertexNames, 0, sizeof(m_vertexNames));
    std::memset(m_vertexBufferIds, 0, sizeof(m_vertexBufferIds));
    m_indexBufferId = 0;
}

void VertexInputBinding::StampBufferIds() {
    for (std::size_t slot = 0; slot < VertexStreamSlots; ++slot) {
        m_vertexBufferIds[slot] = m_vertexBuffers[slot] != nullptr ? m_vertexBuffers[slot]->id : 0;
    }
    m_indexBufferId = m_indexBuffer != nullptr ? m_indexBuffer->id : 0;
}

void VertexInputBinding::SetLayout(const VertexLayout* layout, std::size_t count,
                                   GpuBuffer* const* buffers) {
    if (count > VertexStreamSlots) count = VertexStreamSlots;
    // Has to run before m_layout and the slots are overwritten, since it compares against the old
    // ones. It can read the old layout's contents, so that layout must still exist at this call.
    if (count != BufferCount() || !SameVertexLayout(layout, m_layout)) m_vertexArray.reset();
    m_layout = layout;
    for (std::size_t slot = 0; slot < VertexStreamSlots; ++slot) {
        m_vertexBuffers[slot] = slot < count ? buffers[slot] : nullptr;
    }
    // Catches what the test above cannot: the same number of buffers and an equal layout, but
    // different GL names.
    RefreshBufferNames();
}

void VertexInputBinding::RefreshBufferNames() {
    bool changed = false;
    for (std::size_t slot = 0; slot < VertexStreamSlots; ++slot) {
        const GpuBuffer* const buffer = m_vertexBuffers[slot];
        const std::uint32_t name = buffer != nullptr ? buffer->name : 0;
        // Names are compared, not buffer pointers, so a buffer recreated under a new name is
        // noticed too. The index buffer's name is checked in Prepare.
        if (name != m_vertexNames[slot]) {
            m_vertexNames[slot] = name;
            changed = true;
        }
    }
    if (changed || (m_flags & NeverCacheVertexArray) != 0) m_vertexArray.reset();
}

bool VertexInputBinding::Prepare() {
    RefreshBufferNames();
    const std::uint32_t indexName = m_indexBuffer != nullptr ? m_indexBuffer->name : 0;
    if (indexName != m_indexName) {
        m_indexName = indexName;
        m_vertexArray.reset();
    }
    const RenderDevice* const device = GetRenderDevice();
    // A held array that still has a name skips the lookup; one whose name has become 0 is looked
    // up again.
    if (device != nullptr && device->Caps().vertexArrayCaching &&
        (m_flags & NeverCacheVertexArray) == 0 &&
        (m_vertexArray == nullptr || m_vertexArray->Name() == 0)) {
        if (VertexArrayCache* const cache = device->VertexArrays()) {
            std::shared_ptr<VertexArrayHandle> found = cache->Find(*this);
            // A miss keeps the old handle, which may have no name, so the return below tests the
            // name as well as the pointer.
            if (found != nullptr) m_vertexArray = std::move(found);
        }
    }
    return m_vertexArray != nullptr && m_vertexArray->Name() != 0;
}

// Does not refresh names itself. The index name is read only in Prepare, so Prepare has to run
// after an index buffer change and before this.
void VertexInputBinding::BindUncached(GlStateCache& state) {
    const RenderDevice* const device = GetRenderDevice();
    VertexArrayCache* const cache = device != nullptr ? device->VertexArrays() : nullptr;
    if (cache == nullptr) {
        state.BindVertexInputDirect(*this);
        return;
    }
    // The array must be bound before the GL calls below, as they record into whichever array is
    // current.
    if (m_vertexArray == nullptr) {
        m_vertexArray = cache->Acquire(*this, state);
    } else {
        m_vertexArray->Bind(state);
    }
    // Recorded in the vertex array now bound.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexName);

    if (m_layout == nullptr || BufferCount() == 0) {
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    const VertexLayout& layout = *m_layout;
    PointVertexAttributes(layout, m_vertexNames);
    const std::int32_t limit = device != nullptr ? device->Caps().maxVertexAttributes : 0;
    // A reused array remembers locations enabled earlier. With 3 attributes and a limit of 16,
    // locations 3 to 15 are turned off.
    for (auto j = static_cast<std::int32_t>(layout.Count()); j < limit; ++j) {
        gl.DisableVertexAttribArray(static_cast<GLuint>(j));
    }
}

}  // namespace mrth::render
