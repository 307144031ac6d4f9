/*
 * Serialises an index plan column by column: the header, then the group ids, the name hashes if
 * named, the checksums, the versions, the file counts and lastly the file ids with their hashes.
 * Each column walks the groups in the same order, because no entry carries its own key and a
 * reader can match them only by position.
 */
#include "cachebuilder/IndexBuilder.h"

#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/ContainerBuilder.h"

namespace mrth::test {
namespace {

// Bit 31 marks the four-byte form: in protocol 7, 0x7FFF goes out as two bytes and 0x8000 as
// 0x80008000.
void WriteCount(ByteWriter& out, const IndexPlan& plan, std::uint32_t value) {
    if (plan.protocol >= 7 && (plan.countForm == CountForm::Wide || value >= 0x8000)) {
        out.u32(value | 0x80000000u);
    } else {
        out.u16(value);
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeIndex(const IndexPlan& plan) {
    ByteWriter out;
    out.u8(plan.protocol);
    if (plan.protocol >= 6) out.u32(static_cast<std::uint32_t>(plan.revision));
    out.u8(plan.flagsOverride.value_or(plan.named ? 1 : 0));
    WriteCount(out, plan, static_cast<std::uint32_t>(plan.groups.size()));
    std::uint32_t previous = 0;
    for (const IndexGroup& group : plan.groups) {
        WriteCount(out, plan, group.id - previous);
        previous = group.id;
    }
    if (plan.named) {
        for (const IndexGroup& group : plan.groups) out.u32(group.nameHash);
    }
    for (const IndexGroup& group : plan.groups) out.u32(group.crc);
    for (const IndexGroup& group : plan.groups) out.u32(static_cast<std::uint32_t>(group.version));
    for (const IndexGroup& group : plan.groups)
        out.u16(static_cast<std::uint32_t>(group.files.size()));
    for (const IndexGroup& group : plan.groups) {
        // File deltas start again from 0 in each group: files 0, 3, 4 are written as 0, 3, 1.
        std::uint32_t previousFile = 0;
        for (const IndexFile& file : group.files) {
            WriteCount(out, plan, file.id - previousFile);
            previousFile = file.id;
        }
    }
    if (plan.named) {
        for (const IndexGroup& group : plan.groups) {
            for (const IndexFile& file : group.files) out.u32(file.nameHash);
        }
    }
    return out.take();
}

// An entry holds no archive id, so its position is the id, and a skipped archive still needs its
// zero entry.
std::vector<std::uint8_t> BuildMasterIndex(const std::vector<MasterEntry>& entries) {
    ByteWriter data;
    for (const MasterEntry& entry : entries) {
        data.u32(entry.crc);
        data.u32(entry.version);
    }
    return BuildContainer(Compression::None, data.data());
}

}  // namespace mrth::test
