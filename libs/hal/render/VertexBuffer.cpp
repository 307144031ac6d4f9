/*
 * Deletes vertex and index buffers in a fixed order: the registered listener, if there is one, is
 * given the GL name first, because the buffer no longer has it after BufferInterface::Destroy.
 */
#include "hal/render/VertexBuffer.h"

#include <GL/glew.h>

#include <atomic>

#include "hal/render/BufferInterface.h"
#include "hal/render/DestroyedBufferListener.h"

namespace mrth::render {
namespace {

std::atomic<DestroyedBufferListener*> s_listener{nullptr};

}  // namespace

void SetDestroyedBufferListener(DestroyedBufferListener* listener) {
    // Pairs with the acquire load in the getter, so a thread that sees the pointer also sees the
    // listener's earlier set-up.
    s_listener.store(listener, std::memory_order_release);
}

DestroyedBufferListener* GetDestroyedBufferListener() {
    return s_listener.load(std::memory_order_acquire);
}

void VertexBuffer::Destroy(GpuBuffer& buffer) {
    // Makes a second Destroy do nothing, the listener included.
    if (buffer.name == 0) return;
    if (DestroyedBufferListener* const listener = GetDestroyedBufferListener()) {
        listener->NoteDestroyedVertexBuffer(buffer.name, &buffer);
    }
    BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
}

void IndexBuffer::Destroy(GpuBuffer& buffer) {
    if (buffer.name == 0) return;
    if (DestroyedBufferListener* const listener = GetDestroyedBufferListener()) {
        listener->NoteDestroyedIndexBuffer(buffer.name, &buffer);
    }
    BufferInterface::Destroy(buffer, GL_ELEMENT_ARRAY_BUFFER);
}

}  // namespace mrth::render
