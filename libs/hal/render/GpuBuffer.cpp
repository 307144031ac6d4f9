#include "hal/render/GpuBuffer.h"

#include <atomic>

#include "hal/render/GpuResourceHeader.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {

std::uint64_t NextGpuBufferId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

GpuBuffer::GpuBuffer() : generation(CurrentGeneration()), id(NextGpuBufferId()) {}

GpuBuffer::~GpuBuffer() {
    UnregisterFromContext();
}

GpuBuffer::GpuBuffer(GpuBuffer&& other) noexcept
    : generation(other.generation),
      id(NextGpuBufferId()),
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

namespace {

// The main context when it replays on a render thread of its own.
ImmediateRenderContext* ThreadedMainContext() {
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    return main != nullptr && main->IsThreaded() ? main : nullptr;
}

}  // namespace

void GpuBuffer::RegisterWithContext() {
    if (kind != DynamicBufferKind) return;
    if (ImmediateRenderContext* const main = ThreadedMainContext()) main->AddDynamicBuffer(this);
}

void GpuBuffer::UnregisterFromContext() {
    // Recorded work may still name this buffer: for the next frames the
    // render thread's readiness checks answer for it without reading it.
    if (ImmediateRenderContext* const main = ThreadedMainContext()) main->RetireBuffer(this);
    id = NextGpuBufferId();
}

}  // namespace mrth::render
