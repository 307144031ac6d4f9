#pragma once
// Deletion of the buffers draws read vertices and indices from: the
// destroyed-buffer listener hears of the buffer first, then the GL buffer
// goes (BufferInterface::Destroy with the array or element-array target).

namespace mrth::render {

struct GpuBuffer;

class VertexBuffer {
public:
    // Nothing for a buffer without a GL name.
    static void Destroy(GpuBuffer& buffer);
};

class IndexBuffer {
public:
    static void Destroy(GpuBuffer& buffer);
};

}  // namespace mrth::render
