/*
 * Creates, maps, updates and frees GL buffers, choosing between immutable storage with range
 * mapping and plain data calls by what the device supports and by its vendor. Update goes through
 * Map, a copy and Unmap where mapping is preferred, and otherwise, or when that fails, uploads
 * directly. A persistent mapping is kept in the GpuBuffer and reused until Destroy. A thread
 * recording for the render thread queues its work, which checks the buffer's id before it touches
 * the buffer at replay.
 */
#include "hal/render/BufferInterface.h"

#include <cstring>
#include <memory>

#include "hal/render/GlDispatch.h"
#include "hal/render/GlRelease.h"
#include "hal/render/GpuResourceHeader.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {
namespace {

// The defaults are what callers get without a device: no mapping by range and no immutable
// storage, which leaves the plain data calls.
struct DeviceFacts {
    bool mapRange = false;
    bool storage = false;
    bool persistent = false;
    std::int32_t vendor = VendorOther;
};

DeviceFacts Facts() {
    DeviceFacts facts;
    if (const RenderDevice* const device = GetRenderDevice()) {
        const DeviceCapabilities& caps = device->Caps();
        // The capability alone is not enough, as the entry point must have been loaded too.
        // Persistent mapping needs both of the others, because GL allows it only on immutable
        // storage mapped by range.
        facts.mapRange = caps.bufferRangeMapping && gl.MapBufferRange != nullptr;
        facts.storage = caps.bufferStorage && gl.BufferStorage != nullptr;
        facts.persistent = caps.persistentBufferMapping && facts.mapRange && facts.storage;
        facts.vendor = device->VendorCode();
    }
    return facts;
}

GLbitfield RangeAccess(BufferMapType type) {
    switch (type) {
        case BufferMapType::Read:
            return GL_MAP_READ_BIT;
        case BufferMapType::WriteInvalidateRange:
            return GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
        case BufferMapType::ReadWrite:
            return GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
        case BufferMapType::WriteInvalidateBuffer:
            return GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
        case BufferMapType::WriteKeep:
            return GL_MAP_WRITE_BIT;
        // GL does not wait for draws still using the range here; the caller has to keep off data
        // the GPU may be reading.
        case BufferMapType::WriteUnsynchronised:
            return GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        case BufferMapType::ReadPersistent:
            return GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        // Without the coherent bit, writes reach GL only through an explicit flush, which Unmap
        // issues for the range last mapped.
        case BufferMapType::WritePersistent:
            return GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
        case BufferMapType::None:
            break;
    }
    // Zero asks for neither reading nor writing, which GL refuses, so Map returns null for None.
    return 0;
}

// The whole-buffer call can express only the direction. Map handles invalidation itself, and an
// unsynchronised write becomes an ordinary one.
GLenum WholeBufferAccess(BufferMapType type) {
    switch (type) {
        case BufferMapType::Read:
            return GL_READ_ONLY;
        case BufferMapType::ReadWrite:
            return GL_READ_WRITE;
        default:
            return GL_WRITE_ONLY;
    }
}

BufferMapType MapTypeForUpdate(BufferUpdateType type) {
    switch (type) {
        case BufferUpdateType::InvalidateRange:
            return BufferMapType::WriteInvalidateRange;
        // Both drop the whole buffer even when the update covers a part of it, so bytes outside
        // the updated range are undefined afterwards.
        case BufferUpdateType::Orphan:
        case BufferUpdateType::InvalidateBuffer:
            return BufferMapType::WriteInvalidateBuffer;
        case BufferUpdateType::RecordedUnsynchronised:
        case BufferUpdateType::Unsynchronised:
            return BufferMapType::WriteUnsynchronised;
        default:
            return BufferMapType::WriteInvalidateRange;
    }
}

bool IsPersistentType(BufferMapType type) {
    return type == BufferMapType::ReadPersistent || type == BufferMapType::WritePersistent;
}

bool IsReadUsage(std::uint32_t usage) {
    return usage == GL_STREAM_READ || usage == GL_STATIC_READ || usage == GL_DYNAMIC_READ;
}

// On the main context's owner thread, binding an array or index buffer must
// not reach the vertex array a draw left bound (and cached): bind the
// context's own one first.
void GuardVertexArray(std::uint32_t target) {
    if (target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER) return;
    RenderDevice* const device = GetRenderDevice();
    if (device == nullptr || !device->IsRenderThread()) return;
    ImmediateRenderContext* const main = device->MainContext();
    if (!main->Gl().IsInitialised() || !device->Caps().vertexArrayObjects) return;
    ImmediateRenderContext* const own = device->ThreadContext();
    (own != nullptr ? own : main)->Gl().BindVertexArray();
}

// The main context when the calling thread records for its render thread.
ImmediateRenderContext* RecordingMainContext() {
    const RenderDevice* const device = GetRenderDevice();
    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    // Callers take null to mean that the GL work is to be done here and now.
    return main != nullptr && main->IsRecording() ? main : nullptr;
}

// Written as exclusions, so a type added later is recorded with a copy of its data unless it is
// listed here.
bool RecordedUpdateType(BufferUpdateType type) {
    return type != BufferUpdateType::InvalidateRange &&
           type != BufferUpdateType::InvalidateBuffer && type != BufferUpdateType::Unsynchronised;
}

// Replayed work on a buffer only while the buffer it was recorded for is
// known to exist: a retired id means that buffer is gone, whatever now lives
// at its address.
bool BufferUsable(ImmediateRenderContext& context, const GpuBuffer* buffer, std::uint64_t id) {
    // The order matters: the pointer may refer to freed memory, and name may be read only once the
    // id is known to be ready.
    return context.IsBufferReady(id) && buffer->name != 0;
}

}  // namespace

// The three vendors named here get plain uploads unless the buffer wants persistent mapping and
// the device supports it; any other vendor gets mapped writes whatever the other arguments. For a
// listed vendor, (true, true) gives true and (true, false) gives false.
bool BufferInterface::PrefersMappedWrites(std::int32_t vendorCode, bool wantsPersistent,
                                          bool persistentSupported) {
    const bool plainDriver =
        vendorCode == VendorAmd || vendorCode == VendorIntel || vendorCode == VendorArm;
    return !plainDriver || (wantsPersistent && persistentSupported);
}

std::uint32_t BufferInterface::Create(GpuBuffer& buffer, const char* debugName,
                                      std::uint32_t target, std::uint32_t staticUsage,
                                      std::uint32_t dynamicUsage, std::uint32_t size,
                                      std::uint32_t creationFlags, const void* data) {
    (void)debugName;
    GuardVertexArray(target);
    GLuint name = 0;
    gl.GenBuffers(1, &name);
    // No name was made, so the GpuBuffer is left untouched and 0 tells the caller.
    if (name == 0) return 0;

    const bool dynamic = (creationFlags & BufferCreateDynamic) != 0;
    const bool wantsPersistent = (creationFlags & BufferCreatePersistent) != 0;
    const std::uint32_t usage = dynamic ? dynamicUsage : staticUsage;
    const DeviceFacts facts = Facts();

    gl.BindBuffer(target, name);
    if (facts.storage && facts.mapRange &&
        PrefersMappedWrites(facts.vendor, wantsPersistent, facts.persistent)) {
        // These flags are fixed for the life of the storage. A dynamic buffer needs the write bit
        // to be mapped, and the dynamic storage bit for the BufferSubData call that Update falls
        // back on.
        GLbitfield flags = 0;
        if (IsReadUsage(usage)) {
            flags = GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT;
        } else if (dynamic) {
            flags = GL_MAP_WRITE_BIT | GL_DYNAMIC_STORAGE_BIT;
        }
        if (wantsPersistent && facts.persistent) {
            flags |= GL_MAP_PERSISTENT_BIT;
            // Coherence is added for reads only; persistent writes rely on the flush in Unmap.
            if ((flags & GL_MAP_READ_BIT) != 0) flags |= GL_MAP_COHERENT_BIT;
        }
        gl.BufferStorage(target, size, data, flags);
    } else {
        gl.BufferData(target, size, data, usage);
    }
    // The size is read back and not assumed. If GL could not allocate 4096 bytes, 0 is stored, and
    // Map then refuses any non-zero offset or length.
    GLint stored = 0;
    gl.GetBufferParameteriv(target, GL_BUFFER_SIZE, &stored);
    gl.BindBuffer(target, 0);

    buffer.name = name;
    buffer.generation = CurrentGeneration();
    buffer.size = static_cast<std::uint32_t>(stored);
    buffer.allocatedSize = static_cast<std::uint32_t>(stored);
    // The persistent flag records the wish, not the support, so users of it must also check the
    // device, as Update does.
    buffer.usageFlags =
        (dynamic ? BufferUsageDynamic : 0u) | (wantsPersistent ? BufferUsagePersistent : 0u);
    return name;
}

// Returns a pointer to the byte at offset, or null if the range is bad or GL refuses. A successful
// call must be paired with Unmap, which clears busy and flushes persistent writes.
void* BufferInterface::Map(GpuBuffer& buffer, const char* debugName, std::uint32_t target,
                           std::uint32_t staticUsage, std::uint32_t dynamicUsage,
                           BufferMapType mapType, std::uint32_t offset, std::uint32_t length) {
    (void)debugName;
    GuardVertexArray(target);
    // Checking the offset first keeps the subtractions below from wrapping. With size 256 and
    // offset 192, length 0 becomes 64 and length 65 is refused; testing offset + length instead
    // could overflow 32 bits.
    if (offset > buffer.size) return nullptr;
    if (length == 0) length = buffer.size - offset;
    if (length > buffer.size - offset) return nullptr;

    const DeviceFacts facts = Facts();
    if (!facts.persistent) {
        // The nearest ordinary mapping: as with a persistent one, the caller must itself avoid
        // ranges the GPU still uses.
        if (mapType == BufferMapType::WritePersistent) mapType = BufferMapType::WriteUnsynchronised;
        if (mapType == BufferMapType::ReadPersistent) mapType = BufferMapType::Read;
    }

    buffer.busy.store(1, std::memory_order_release);
    buffer.mapOffset = offset;
    buffer.mapLength = length;
    // A persistent mapping is already in place, so the requested type is ignored and GL is not
    // asked to map again.
    if (buffer.mappedPointer != nullptr) {
        return static_cast<std::uint8_t*>(buffer.mappedPointer) + offset;
    }

    void* mapped = nullptr;
    gl.BindBuffer(target, buffer.name);
    if (facts.mapRange) {
        // The whole allocation is mapped, not just the range, so that later calls can reuse the
        // pointer for any range. Flush offsets count from the start of the mapping, so mapOffset
        // can then be used unchanged.
        if (IsPersistentType(mapType)) {
            auto* const whole = static_cast<std::uint8_t*>(
                gl.MapBufferRange(target, 0, buffer.allocatedSize, RangeAccess(mapType)));
            if (whole != nullptr) {
                buffer.mappedPointer = whole;
                buffer.mapType = static_cast<std::int32_t>(mapType);
                mapped = whole + offset;
            }
        } else {
            mapped = gl.MapBufferRange(target, offset, length, RangeAccess(mapType));
        }
    } else {
        // MapBuffer has no invalidate option. Giving the buffer new, undefined storage first has
        // the same effect and saves waiting for draws that use the old contents.
        if (mapType == BufferMapType::WriteInvalidateBuffer) {
            const bool dynamic = (buffer.usageFlags & BufferUsageDynamic) != 0;
            gl.BufferData(target, buffer.allocatedSize, nullptr,
                          dynamic ? dynamicUsage : staticUsage);
        }
        auto* const whole =
            static_cast<std::uint8_t*>(gl.MapBuffer(target, WholeBufferAccess(mapType)));
        // A refused mapping stays null rather than becoming the offset.
        if (whole != nullptr) mapped = whole + offset;
    }
    gl.BindBuffer(target, 0);
    // After a refused mapping the caller has nothing to unmap, so busy is cleared here.
    if (mapped == nullptr) buffer.busy.store(0, std::memory_order_release);
    return mapped;
}

bool BufferInterface::Unmap(GpuBuffer& buffer, const char* debugName, std::uint32_t target) {
    (void)debugName;
    buffer.busy.store(0, std::memory_order_release);
    GuardVertexArray(target);
    // A persistent mapping stays in place, so nothing is unmapped. Only the write kind needs work,
    // and the read kind returns true at once.
    if (buffer.mappedPointer != nullptr) {
        if (buffer.mapType == static_cast<std::int32_t>(BufferMapType::WritePersistent)) {
            // The owner thread flushes at once; a recording thread leaves it
            // to the render thread.
            if (ImmediateRenderContext* const main = RecordingMainContext()) {
                GpuBuffer* const recorded = &buffer;
                main->RunOrRecord(
                    [recorded, id = buffer.id, target](ImmediateRenderContext& context) {
                        if (!BufferUsable(context, recorded, id)) return;
                        gl.BindBuffer(target, recorded->name);
                        gl.FlushMappedBufferRange(target, recorded->mapOffset, recorded->mapLength);
                        gl.BindBuffer(target, 0);
                    });
                return true;
            }
            gl.BindBuffer(target, buffer.name);
            gl.FlushMappedBufferRange(target, buffer.mapOffset, buffer.mapLength);
            gl.BindBuffer(target, 0);
        }
        return true;
    }
    gl.BindBuffer(target, buffer.name);
    // GL returns false when the contents were lost while mapped. Update answers that by uploading
    // the data again.
    const GLboolean unmapped = gl.UnmapBuffer(target);
    gl.BindBuffer(target, 0);
    return unmapped == GL_TRUE;
}

std::uint32_t BufferInterface::Update(GpuBuffer& buffer, const char* debugName,
                                      std::uint32_t target, std::uint32_t usage,
                                      std::uint32_t offset, std::uint32_t length, const void* data,
                                      BufferUpdateType updateType) {
    // Types 1, 3 and 5 run at once on the calling thread's context; the
    // others, from a thread recording for the render thread, are replayed
    // there with a copy of the data.
    if (RecordedUpdateType(updateType)) {
        if (ImmediateRenderContext* const main = RecordingMainContext()) {
            // The caller's data may be gone by the time of the replay, so the closure owns a copy.
            // Zero length or null data leaves the copy null.
            std::unique_ptr<unsigned char[]> copy;
            if (length != 0 && data != nullptr) {
                copy = std::make_unique<unsigned char[]>(length);
                std::memcpy(copy.get(), data, length);
            }
            GpuBuffer* const recorded = &buffer;
            // The replay calls Update again, so the main context must not count as recording on
            // the thread that replays, or the work would be queued again instead of done.
            main->RunOrRecord([recorded, id = buffer.id, target, usage, offset, length, updateType,
                               copy = std::move(copy)](ImmediateRenderContext& context) {
                if (!BufferUsable(context, recorded, id)) return;
                (void)BufferInterface::Update(*recorded, nullptr, target, usage, offset, length,
                                              copy.get(), updateType);
            });
            // The upload has not happened yet, but an update never changes the size, so the result
            // is already known.
            return buffer.size;
        }
    }
    GuardVertexArray(target);
    const DeviceFacts facts = Facts();
    const bool persistent = buffer.IsPersistentlyMapped() || buffer.WantsPersistent();
    // The last clause matters for a buffer that is persistently mapped without having asked for it
    // at creation, on a vendor that otherwise gets plain uploads.
    const bool mapped =
        facts.mapRange &&
        (PrefersMappedWrites(facts.vendor, buffer.WantsPersistent(), facts.persistent) ||
         (facts.persistent && persistent));
    if (mapped) {
        // A persistent update ignores updateType, so nothing is orphaned or invalidated and the
        // caller must keep off ranges in use.
        const BufferMapType mapType = persistent && facts.persistent
                                          ? BufferMapType::WritePersistent
                                          : MapTypeForUpdate(updateType);
        void* const destination =
            Map(buffer, debugName, target, usage, usage, mapType, offset, length);
        if (destination != nullptr) {
            if (length != 0) std::memcpy(destination, data, length);
            if (Unmap(buffer, debugName, target)) return buffer.size;
        }
        // Reached when mapping was refused or the contents were lost on unmapping. The buffer is
        // marked, and the plain upload below still delivers the data.
        buffer.usageFlags |= BufferUsageMapFailed;
    }

    gl.BindBuffer(target, buffer.name);
    // Null data of the same size detaches the old storage, which draws in flight can go on
    // reading. Bytes outside the range uploaded next are undefined.
    if (updateType == BufferUpdateType::Orphan) {
        gl.BufferData(target, buffer.allocatedSize, nullptr, usage);
    }
    gl.BufferSubData(target, offset, length, data);
    gl.BindBuffer(target, 0);
    return buffer.size;
}

// The name is cleared before the release is handed over, so a second call returns at once. The
// release carries its values by copy and holds no pointer to the GpuBuffer.
void BufferInterface::Destroy(GpuBuffer& buffer, std::uint32_t target) {
    if (buffer.name == 0) return;
    buffer.UnregisterFromContext();
    const std::uint32_t name = buffer.name;
    const bool persistentlyMapped = buffer.mappedPointer != nullptr;
    buffer.name = 0;
    buffer.mappedPointer = nullptr;
    buffer.mapType = 0;
    GlRelease release;
    release.kind = GlObjectKind::Buffer;
    release.handle = name;
    release.target = target;
    release.persistentlyMapped = persistentlyMapped;
    ReleaseGlObject(release);
}

// Works from plain values because the GpuBuffer may no longer exist. It needs a current GL
// context, and a name that is 0 or already deleted fails the IsBuffer test and is ignored.
void BufferInterface::DeleteNow(std::uint32_t name, std::uint32_t target, bool persistentlyMapped) {
    GuardVertexArray(target);
    if (gl.IsBuffer(name) == GL_FALSE) return;
    if (persistentlyMapped) {
        gl.BindBuffer(target, name);
        gl.UnmapBuffer(target);
        gl.BindBuffer(target, 0);
    }
    gl.DeleteBuffers(1, &name);
}

}  // namespace mrth::render
