/*
 * Encodes skeletal animation test data: bone sets, skeleton files with a bone set appended, and
 * animations made of keyed curves. The encoders share the float and smart-number helpers and write
 * counts from the vectors' sizes, except the pose count, which the record states itself.
 */
#include "cachebuilder/SkeletalRecords.h"

#include <bit>

#include "cachebuilder/AnimFileWriter.h"
#include "cachebuilder/ByteWriter.h"

namespace mrth::test {

namespace {

void writeFloat(ByteWriter& out, float value) {
    // Writes the float's exact bit pattern, so no value is rounded.
    out.u32(std::bit_cast<std::uint32_t>(value));
}

// -64..63 in one byte, else two bytes with the top bit set.
void writeSignedSmart(ByteWriter& out, std::int32_t value) {
    if (value >= -64 && value < 64) {
        out.u8(static_cast<std::uint32_t>(value + 64));
    } else {
        // 64 becomes 0xC040 and -65 becomes 0xBFBF. Only -16384 to 16383 keeps the top bit set
        // within 16 bits, so values must stay in that range.
        out.u16(static_cast<std::uint32_t>(value + 0xC000));
    }
}

}  // namespace

std::array<float, 16> IdentityPose(float x, float y, float z) {
    // The offset sits in elements 12 to 14, the last group of four.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

std::vector<std::uint8_t> EncodeBoneSet(const BoneSetRecord& record) {
    ByteWriter out;
    out.u8(static_cast<std::uint32_t>(record.poseCount));
    for (const BoneRecord& bone : record.bones) {
        out.u16(static_cast<std::uint32_t>(bone.parent));
        for (std::int32_t p = 0; p < record.poseCount; ++p) {
            // Every bone must write exactly poseCount poses: missing ones are filled with the
            // identity and surplus ones are left out. A pose is 16 + 3 floats, 76 bytes, so a bone
            // with one pose takes 78.
            const std::array<float, 16> pose = static_cast<std::size_t>(p) < bone.poses.size()
                                                   ? bone.poses[static_cast<std::size_t>(p)]
                                                   : IdentityPose();
            for (const float value : pose) writeFloat(out, value);
            for (int i = 0; i < 3; ++i) writeFloat(out, 0.0f);
        }
    }
    return out.take();
}

std::vector<std::uint8_t> EncodeSkeletonWithBones(const SkeletonFileRecord& record) {
    SkeletonRecord transforms;
    for (const std::int32_t type : record.types)
        transforms.types.push_back(static_cast<std::uint8_t>(type));
    for (const std::vector<std::int32_t>& labels : record.labels)
        transforms.labels.emplace_back(labels.begin(), labels.end());
    // The bone count belongs to the skeleton part, as EncodeBoneSet writes none. Without bones
    // both the count and the bone set are left out.
    transforms.writeBoneCount = !record.bones.bones.empty();
    transforms.boneCount = static_cast<std::uint16_t>(record.bones.bones.size());
    std::vector<std::uint8_t> file = EncodeSkeleton(transforms);
    if (transforms.writeBoneCount) {
        const std::vector<std::uint8_t> bones = EncodeBoneSet(record.bones);
        file.insert(file.end(), bones.begin(), bones.end());
    }
    return file;
}

std::vector<std::uint8_t> EncodeSkeletalAnimation(const SkeletalAnimationRecord& record) {
    ByteWriter out;
    out.u8(0);
    out.u16(static_cast<std::uint32_t>(record.skeleton));
    out.u16(static_cast<std::uint32_t>(record.startFrame));
    out.u16(static_cast<std::uint32_t>(record.endFrame));
    out.u8(static_cast<std::uint32_t>(record.poseIndex));
    out.u16(static_cast<std::uint32_t>(record.curves.size()));
    for (const CurveRecord& curve : record.curves) {
        out.u8(static_cast<std::uint32_t>(curve.target));
        // The only field of varying size: a curve header is 9 bytes for an index from -64 to 63,
        // otherwise 10.
        writeSignedSmart(out, curve.index);
        out.u8(static_cast<std::uint32_t>(curve.property));
        out.u16(static_cast<std::uint32_t>(curve.keys.size()));
        out.u8(0);
        out.u8(static_cast<std::uint32_t>(curve.preInfinity));
        out.u8(static_cast<std::uint32_t>(curve.postInfinity));
        out.u8(curve.weighted ? 1 : 0);
        // Keys keep the order given, and the four tangent values are written even when the curve
        // is not weighted. A key takes 22 bytes, so one curve with index 3 and two keys makes a
        // file of 10 + 9 + 44 = 63 bytes.
        for (const CurveKeyRecord& key : curve.keys) {
            out.u16(static_cast<std::uint32_t>(key.frame));
            writeFloat(out, key.value);
            writeFloat(out, key.inX);
            writeFloat(out, key.inY);
            writeFloat(out, key.outX);
            writeFloat(out, key.outY);
        }
    }
    return out.take();
}

}  // namespace mrth::test
