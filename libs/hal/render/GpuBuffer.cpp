#include "hal/render/GpuBuffer.h"

#include "hal/render/GpuResourceHeader.h"

namespace mrth::render {

GpuBuffer::GpuBuffer() : generation(CurrentGeneration()) {}

GpuBuffer::~GpuBuffer() {
    UnregisterFromContext();
}

GpuBuffer::GpuBuffer(GpuBuffer&& other) noexcept
    : generation(other.generation),
      kind(other.kind),
      name(other.name),
      mappedPointer(other.mappedPointer),
      mapType(other.mapType),
      mapOffset(other.mapOffset),
      mapLength(other.mapLength),
      size(other.size),
      allocatedSize(other.allocatedSize),
      usageFlags(other.usageFlags),
      busy(other.busy.load(std::memory_order_acquire)) {
    other.name = 0;
    other.mappedPointer = nullptr;
    other.UnregisterFromContext();
    RegisterWithContext();
}

void GpuBuffer::RegisterWithContext() {
    // Only a main context with a render thread of its own lists dynamic
    // buffers; this client's records nothing, so there is no list to join.
}

void GpuBuffer::UnregisterFromContext() {
    // See RegisterWithContext: no list to leave, and no retired entry to
    // keep, while nothing is recorded.
}

}  // namespace mrth::render
