/*
 * Encodes a sequence record through ConfigRecordWriter, one block for each field that is set.
 * Lists are written as a count followed by their values, and a list that is set but empty still
 * writes its opcode with count 0.
 */
#include "cachebuilder/SeqTypeRecord.h"

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {
namespace {

// Low halves, then high halves.
void References(ConfigRecordWriter& out, const std::vector<std::uint32_t>& references) {
    // A reference of 0x00050002 puts 2 in the first run and 5 in the second; two references A and
    // B come out as A low, B low, A high, B high.
    for (const std::uint32_t reference : references) out.u16(reference & 0xFFFF);
    for (const std::uint32_t reference : references) out.u16(reference >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeSeqType(const SeqTypeRecord& record) {
    ConfigRecordWriter out;
    if (record.frames) {
        out.opcode(1).u16(static_cast<std::uint32_t>(record.frames->size()));
        std::vector<std::uint32_t> references;
        // All the lengths come before any reference, so the references are collected here and
        // written after the loop.
        for (const auto& frame : *record.frames) {
            out.u16(frame.length);
            references.push_back(frame.reference);
        }
        References(out, references);
    }
    out.shortIf(2, record.loopOffset);
    if (record.interleaveMask) {
        out.opcode(3).u8(static_cast<std::uint32_t>(record.interleaveMask->size()));
        for (const std::uint8_t entry : *record.interleaveMask) out.u8(entry);
    }
    if (record.opcode4Flag) out.opcode(4);
    out.byteIf(5, record.priority);
    out.shortIf(6, record.equipSlotFiveOverride);
    out.shortIf(7, record.equipSlotThreeOverride);
    out.byteIf(8, record.maxLoops);
    out.byteIf(9, record.movingMode);
    out.byteIf(10, record.stationaryMode);
    out.byteIf(11, record.replayMode);
    if (record.secondFrames) {
        // This count is one byte, unlike the 16-bit count of opcode 1, so the list can hold at
        // most 255 entries.
        out.opcode(12).u8(static_cast<std::uint32_t>(record.secondFrames->size()));
        References(out, *record.secondFrames);
    }
    if (record.frameSounds) {
        out.opcode(13).u8(static_cast<std::uint32_t>(record.frameSounds->size()));
        for (const std::uint32_t sound : *record.frameSounds) out.u24(sound);
    }
    if (record.skeletalId) out.opcode(14).i32(*record.skeletalId);
    if (record.skeletalSounds) {
        out.opcode(15).u16(static_cast<std::uint32_t>(record.skeletalSounds->size()));
        // Frame and sound are interleaved here, five bytes a pair, not split into runs as the
        // references are.
        for (const auto& [frame, sound] : *record.skeletalSounds) out.u16(frame).u24(sound);
    }
    if (record.skeletalRange)
        out.opcode(16).u16(record.skeletalRange->first).u16(record.skeletalRange->second);
    if (record.skeletalMask) {
        out.opcode(17).u8(static_cast<std::uint32_t>(record.skeletalMask->size()));
        for (const std::uint8_t label : *record.skeletalMask) out.u8(label);
    }
    return out.finish();
}

}  // namespace mrth::test
