#include "cachebuilder/WorkerIndexBuilder.h"

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

void WriteBigCount(ByteWriter& out, std::uint32_t value) {
    if (value >= 0x8000) {
        out.u32(value | 0x80000000u);
    } else {
        out.u16(value);
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeWorkerIndex(const WorkerIndexSpec& spec) {
    ByteWriter out;
    out.u8(spec.protocol);
    out.u32(static_cast<std::uint32_t>(spec.revision));
    out.u8(spec.flags);
    WriteBigCount(out, static_cast<std::uint32_t>(spec.groups.size()));
    std::uint32_t previous = 0;
    for (const WorkerIndexGroup& group : spec.groups) {
        WriteBigCount(out, group.id - previous);
        previous = group.id;
    }
    if ((spec.flags & 1) != 0) {
        for (const WorkerIndexGroup& group : spec.groups) out.u32(group.nameHash);
    }
    for (const WorkerIndexGroup& group : spec.groups) out.u32(group.crc);
    if ((spec.flags & 8) != 0) {
        for (const WorkerIndexGroup& group : spec.groups) out.u32(group.extra);
    }
    if ((spec.flags & 2) != 0) {
        for (const WorkerIndexGroup& group : spec.groups) out.bytes(group.digest);
    }
    if ((spec.flags & 4) != 0) {
        for (const WorkerIndexGroup& group : spec.groups) {
            out.u32(group.size);
            out.u32(0);
        }
    }
    for (const WorkerIndexGroup& group : spec.groups)
        out.u32(static_cast<std::uint32_t>(group.version));
    for (const WorkerIndexGroup& group : spec.groups)
        WriteBigCount(out, static_cast<std::uint32_t>(group.fileIds.size()));
    for (const WorkerIndexGroup& group : spec.groups) {
        std::uint32_t previousFile = 0;
        for (const std::uint32_t file : group.fileIds) {
            WriteBigCount(out, file - previousFile);
            previousFile = file;
        }
    }
    return out.take();
}

}  // namespace mrth::test
