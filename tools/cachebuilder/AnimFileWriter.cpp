/*
 * Encodes skeleton and frame records as big-endian byte vectors. Counts come first, then the lists
 * they describe, and nothing checks that a count fits its byte, so lists must stay within 255
 * entries.
 */
#include "cachebuilder/AnimFileWriter.h"

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeSkeleton(const SkeletonRecord& record) {
    ByteWriter out;
    out.u8(static_cast<std::uint32_t>(record.types.size()));
    for (const std::uint8_t type : record.types) out.u8(type);
    // A type without a label list gets length 0, which keeps one length for each type. Label lists
    // beyond the types are left out.
    for (std::size_t t = 0; t < record.types.size(); ++t)
        out.u8(t < record.labels.size() ? static_cast<std::uint32_t>(record.labels[t].size()) : 0);
    for (std::size_t t = 0; t < record.types.size() && t < record.labels.size(); ++t)
        for (const std::uint8_t label : record.labels[t]) out.u8(label);
    if (record.writeBoneCount) out.u16(record.boneCount);
    return out.take();
}

std::vector<std::uint8_t> EncodeFrame(const FrameRecord& record) {
    ByteWriter out;
    out.u16(record.skeleton);
    out.u8(static_cast<std::uint32_t>(record.flags.size()));
    for (const std::uint8_t flag : record.flags) out.u8(flag);
    for (const std::int32_t value : record.values) {
        // Signed smarts: one byte for -64..63, else two with the top bit set.
        if (value >= -64 && value < 64) {
            // -64 becomes 0, 0 becomes 64 and 63 becomes 127, so the top bit stays clear.
            out.u8(static_cast<std::uint32_t>(value + 64));
        } else {
            // 64 becomes 0xC040, -16384 becomes 0x8000 and 16383 becomes 0xFFFF; values outside
            // that range don't fit this form.
            out.u16(static_cast<std::uint32_t>(value + 49152));
        }
    }
    return out.take();
}

}  // namespace mrth::test
