#pragma once
// Spot animation records (config group 13): a field-level description and
// its encoder, which writes the opcodes of the fields that are set in
// ascending order, then 0.

#include <cstdint>
#include <optional>
#include <vector>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

struct SpotAnimRecord {
    std::optional<std::uint16_t> modelId;     // 1
    std::optional<std::uint16_t> sequenceId;  // 2
    std::optional<std::uint16_t> scaleXZ;     // 4
    std::optional<std::uint16_t> scaleY;      // 5
    std::optional<std::uint16_t> rotation;    // 6
    std::optional<std::uint8_t> ambient;      // 7
    std::optional<std::uint8_t> contrast;     // 8
    std::vector<Replacement> recolours;       // 40 when any
    std::vector<Replacement> retextures;      // 41 when any
};

[[nodiscard]] std::vector<std::uint8_t> EncodeSpotAnim(const SpotAnimRecord& record);

}  // namespace mrth::test
