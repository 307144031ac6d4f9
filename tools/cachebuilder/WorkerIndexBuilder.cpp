/*
 * Writes an index as blocks, one field at a time for all groups. The blocks carry no labels, so a
 * reader finds them from the flags byte and the group count, and both the block order and the
 * group order must stay the same throughout.
 */
#include "cachebuilder/WorkerIndexBuilder.h"

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

// Values below 0x8000 take two bytes and larger ones four, with bit 31 as the mark: 0x8000 becomes
// 0x80008000. A value must leave bit 31 free, as it could not be told from the mark.
void WriteBigCount(ByteWriter& out, std::uint32_t value) {
    if (value >= 0x8000) {
        out.u32(value | 0x80000000u);
    } else {
        out.u16(value);
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeWorkerIndex(const WorkerIndexPlan& plan) {
    ByteWriter out;
    out.u8(plan.protocol);
    out.u32(static_cast<std::uint32_t>(plan.revision));
    out.u8(plan.flags);
    WriteBigCount(out, static_cast<std::uint32_t>(plan.groups.size()));
    std::uint32_t previous = 0;
    for (const WorkerIndexGroup& group : plan.groups) {
        // Ids 3, 7, 8 are written as 3, 4, 1. A falling id would wrap to a huge unsigned step.
        WriteBigCount(out, group.id - previous);
        previous = group.id;
    }
    if ((plan.flags & 1) != 0) {
        for (const WorkerIndexGroup& group : plan.groups) out.u32(group.nameHash);
    }
    for (const WorkerIndexGroup& group : plan.groups) out.u32(group.crc);
    // The block of bit 3 comes before those of bits 1 and 2, so the blocks do not follow bit
    // order.
    if ((plan.flags & 8) != 0) {
        for (const WorkerIndexGroup& group : plan.groups) out.u32(group.extra);
    }
    if ((plan.flags & 2) != 0) {
        for (const WorkerIndexGroup& group : plan.groups) out.bytes(group.digest);
    }
    if ((plan.flags & 4) != 0) {
        for (const WorkerIndexGroup& group : plan.groups) {
            out.u32(group.size);
            out.u32(0);
        }
    }
    for (const WorkerIndexGroup& group : plan.groups)
        out.u32(static_cast<std::uint32_t>(group.version));
    for (const WorkerIndexGroup& group : plan.groups)
        WriteBigCount(out, static_cast<std::uint32_t>(group.fileIds.size()));
    for (const WorkerIndexGroup& group : plan.groups) {
        // File ids start again from 0 in each group.
        std::uint32_t previousFile = 0;
        for (const std::uint32_t file : group.fileIds) {
            WriteBigCount(out, file - previousFile);
            previousFile = file;
        }
    }
    return out.take();
}

}  // namespace mrth::test
