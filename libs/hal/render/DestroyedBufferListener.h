#pragma once
// Told of every vertex or index buffer about to lose its GL name, so that
// vertex arrays built over it can go (the device's vertex-array cache
// listens). Called on the thread that destroys the buffer, before deletion.

#include <cstdint>

namespace mrth::render {

struct GpuBuffer;

class DestroyedBufferListener {
public:
    virtual ~DestroyedBufferListener() = default;
    virtual void NoteDestroyedVertexBuffer(std::uint32_t name, const GpuBuffer* buffer) = 0;
    virtual void NoteDestroyedIndexBuffer(std::uint32_t name, const GpuBuffer* buffer) = 0;
};

// The one listener of the process; null removes it. Set and cleared while no
// buffer is being destroyed (the listener's owner is made and torn down
// with the device).
void SetDestroyedBufferListener(DestroyedBufferListener* listener);
DestroyedBufferListener* GetDestroyedBufferListener();

}  // namespace mrth::render
