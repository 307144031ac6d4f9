#pragma once
// Character definition records (config group 9): a field-level description
// and its encoder, which writes the opcodes of the fields that are set in
// ascending order, then 0.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

struct NpcTypeRecord {
    // One slot of opcode 102: absent slots are left out of the mask.
    struct HeadIcon {
        std::int32_t archiveId = 0;    // smart int: -1, or 0 to 0x7FFFFFFF
        std::int32_t spriteIndex = 0;  // -1 to 32766
    };

    std::optional<std::vector<std::uint16_t>> modelIds;             // 1
    std::optional<std::string> name;                                // 2
    std::optional<std::uint8_t> size;                               // 12
    std::optional<std::uint16_t> standSequence;                     // 13
    std::optional<std::uint16_t> walkSequence;                      // 14
    std::optional<std::uint16_t> turnLeftSequence;                  // 15
    std::optional<std::uint16_t> turnRightSequence;                 // 16
    std::optional<std::array<std::uint16_t, 4>> walkSequences;      // 17
    std::optional<std::uint16_t> category;                          // 18
    std::array<std::optional<std::string>, 5> actions;              // 30-34
    std::vector<Replacement> recolours;                             // 40 when any
    std::vector<Replacement> retextures;                            // 41 when any
    std::optional<std::vector<std::uint16_t>> headModelIds;         // 60
    bool hiddenOnMinimap = false;                                   // 93
    std::optional<std::uint16_t> combatLevel;                       // 95
    std::optional<std::uint16_t> widthScale;                        // 97
    std::optional<std::uint16_t> heightScale;                       // 98
    bool renderPriority = false;                                    // 99
    std::optional<std::int8_t> ambient;                             // 100
    std::optional<std::int8_t> contrast;                            // 101
    std::optional<std::vector<std::optional<HeadIcon>>> headIcons;  // 102, at most 8 slots
    std::optional<std::uint16_t> turnSpeed;                         // 103
    std::optional<TransformList> transforms;                        // 106, or 118 with a default
    bool notInteractable = false;                                   // 107
    bool flag109Cleared = false;                                    // 109
    bool follower = false;                                          // 111
    std::optional<std::uint16_t> runSequence;                       // 114
    std::optional<std::array<std::uint16_t, 4>> runSequences;       // 115
    std::optional<std::uint16_t> altSequence;                       // 116
    std::optional<std::array<std::uint16_t, 4>> altSequences;       // 117
    std::vector<ParamEntry> params;                                 // 249 when any
};

[[nodiscard]] std::vector<std::uint8_t> EncodeNpcType(const NpcTypeRecord& record);

}  // namespace mrth::test
