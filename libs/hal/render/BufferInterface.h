#pragma once
// Creation, mapping, updates and deletion of GpuBuffers. Every operation
// runs on a thread with a GL context current (the main context's owner or a
// worker's shared context); the caller guarantees that.
//
// Targets are GL buffer targets, usages GL usage hints. Immutable storage
// and mapped writes are used where they pay off (the vendor rule, below);
// elsewhere glBufferData and glBufferSubData.

#include <cstdint>

#include "hal/render/GpuBuffer.h"

namespace mrth::render {

// Creation flags of BufferInterface::Create.
constexpr std::uint32_t BufferCreateDynamic = 1u << 0;
constexpr std::uint32_t BufferCreatePersistent = 1u << 1;

// The access wanted of a mapping.
enum class BufferMapType : std::int32_t {
    None = 0,
    Read = 1,
    WriteInvalidateRange = 2,
    ReadWrite = 3,
    WriteInvalidateBuffer = 4,
    WriteKeep = 5,
    WriteUnsynchronised = 6,
    ReadPersistent = 7,   // read, persistent and coherent
    WritePersistent = 8,  // write, persistent, explicit flush
};

// How BufferInterface::Update writes. With a main context on a render
// thread of its own, types 1, 3 and 5 run at once on any thread and the
// others are recorded for that thread.
enum class BufferUpdateType : std::int32_t {
    InvalidateRange = 1,
    Orphan = 2,  // the mapped path invalidates the whole store; sub-data orphans first
    InvalidateBuffer = 3,
    RecordedUnsynchronised = 4,
    Unsynchronised = 5,
    Recorded = 6,
};

class BufferInterface {
public:
    // Makes the GL buffer: the dynamic usage with BufferCreateDynamic, else
    // the static one; BufferCreatePersistent asks for a persistent mapping.
    // Fills size and allocated size from GL and the usage flags from the
    // creation flags (the creator may change them afterwards). Returns the
    // GL name, 0 on failure.
    [[nodiscard]] static std::uint32_t Create(GpuBuffer& buffer, const char* debugName,
                                              std::uint32_t target, std::uint32_t staticUsage,
                                              std::uint32_t dynamicUsage, std::uint32_t size,
                                              std::uint32_t creationFlags, const void* data);

    // Maps offset..offset+length (length 0: to the end). Null when the driver
    // refuses the mapping. A persistent mapping is made once, of the whole
    // store, and kept until Destroy.
    [[nodiscard]] static void* Map(GpuBuffer& buffer, const char* debugName, std::uint32_t target,
                                   std::uint32_t staticUsage, std::uint32_t dynamicUsage,
                                   BufferMapType mapType, std::uint32_t offset,
                                   std::uint32_t length);

    // Ends a mapping; a persistent one stays and has its range flushed.
    static bool Unmap(GpuBuffer& buffer, const char* debugName, std::uint32_t target);

    // Writes length bytes at offset through a mapping where the device allows
    // it, else (or when the mapping fails, which sets BufferUsageMapFailed)
    // with glBufferSubData, orphaning the store first for the Orphan type.
    // Returns the buffer's size.
    static std::uint32_t Update(GpuBuffer& buffer, const char* debugName, std::uint32_t target,
                                std::uint32_t usage, std::uint32_t offset, std::uint32_t length,
                                const void* data, BufferUpdateType updateType);

    // Deletes the GL buffer; nothing for a buffer without one. The buffer
    // is retired first (its recorded work is dropped) and the name goes
    // where it may be deleted (GlRelease.h): recorded after the frame's uses
    // on the main thread of a context with a render thread, at once on a
    // thread with a context of its own.
    static void Destroy(GpuBuffer& buffer, std::uint32_t target);
    // Deletes a buffer name on the calling thread's current context (the
    // persistent mapping ended first); nothing for a name that is not a buffer.
    static void DeleteNow(std::uint32_t name, std::uint32_t target, bool persistentlyMapped);

    // Whether immutable storage and mapped writes are used: not on vendor
    // classes 0, 1 and 5 unless a persistent mapping is wanted and supported.
    static bool PrefersMappedWrites(std::int32_t vendorCode, bool wantsPersistent,
                                    bool persistentSupported);
};

}  // namespace mrth::render
