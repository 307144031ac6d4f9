#pragma once
// Hitsplat (config group 32) and health bar (config group 33) records:
// field-level descriptions and their encoders, which write the opcodes of
// the fields that are set in ascending order, then 0. Sprite and font ids
// are smart integers (-1 for none).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

struct HitsplatRecord {
    std::optional<std::int32_t> fontId;          // 1
    std::optional<std::uint32_t> textColour;     // 2, 24 bits
    std::optional<std::int32_t> firstSpriteId;   // 3
    std::optional<std::int32_t> thirdSpriteId;   // 4
    std::optional<std::int32_t> secondSpriteId;  // 5
    std::optional<std::int32_t> fourthSpriteId;  // 6
    std::optional<std::int16_t> moveX;           // 7
    std::optional<std::string> text;             // 8
    std::optional<std::uint16_t> duration;       // 9
    std::optional<std::int16_t> moveY;           // 10
    bool fadeFromStart = false;                  // 11
    std::optional<std::uint8_t> extraValue;      // 12
    std::optional<std::int16_t> textOffsetY;     // 13
    std::optional<std::uint16_t> fadeStart;      // 14
    // 17, or 18 with a default: the sub types and their fallback.
    std::optional<TransformList> subTypes;
};

struct HealthBarRecord {
    std::optional<std::uint16_t> opcode1Value;  // 1
    std::optional<std::uint8_t> order;          // 2
    std::optional<std::uint8_t> priority;       // 3
    bool fadeFromStart = false;                 // 4
    std::optional<std::uint16_t> duration;      // 5
    std::optional<std::uint8_t> opcode6Value;   // 6
    std::optional<std::int32_t> frontSpriteId;  // 7
    std::optional<std::int32_t> backSpriteId;   // 8
    std::optional<std::uint16_t> fadeStart;     // 11
    std::optional<std::uint8_t> width;          // 14
    std::optional<std::uint8_t> inset;          // 15
};

[[nodiscard]] std::vector<std::uint8_t> EncodeHitsplat(const HitsplatRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeHealthBar(const HealthBarRecord& record);

}  // namespace mrth::test
