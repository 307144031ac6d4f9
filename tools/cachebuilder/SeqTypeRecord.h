#pragma once
// Sequence records (config group 12): a field-level description and its
// encoder, which writes the opcodes of the fields that are set in
// ascending order, then 0.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace mrth::test {

struct SeqTypeRecord {
    struct Frame {
        std::uint16_t length = 0;
        std::uint32_t reference = 0;  // frame set << 16 | frame
    };

    std::optional<std::vector<Frame>> frames;                 // 1
    std::optional<std::uint16_t> loopOffset;                  // 2
    std::optional<std::vector<std::uint8_t>> interleaveMask;  // 3
    bool opcode4Flag = false;                                 // 4
    std::optional<std::uint8_t> priority;                     // 5
    std::optional<std::uint16_t> equipSlotFiveOverride;       // 6
    std::optional<std::uint16_t> equipSlotThreeOverride;      // 7
    std::optional<std::uint8_t> maxLoops;                     // 8
    std::optional<std::uint8_t> movingMode;                   // 9
    std::optional<std::uint8_t> stationaryMode;               // 10
    std::optional<std::uint8_t> replayMode;                   // 11
    std::optional<std::vector<std::uint32_t>> secondFrames;   // 12
    std::optional<std::vector<std::uint32_t>> frameSounds;    // 13, 24 bits each
    std::optional<std::int32_t> skeletalId;                   // 14
    std::optional<std::vector<std::pair<std::uint16_t, std::uint32_t>>> skeletalSounds;  // 15
    std::optional<std::pair<std::uint16_t, std::uint16_t>> skeletalRange;                // 16
    std::optional<std::vector<std::uint8_t>> skeletalMask;  // 17: the labels set
};

[[nodiscard]] std::vector<std::uint8_t> EncodeSeqType(const SeqTypeRecord& record);

}  // namespace mrth::test
