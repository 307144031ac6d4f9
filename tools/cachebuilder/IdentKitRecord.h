#pragma once
// Identity kit records (config group 3): a field-level description and its
// encoder, which writes the opcodes of the fields that are set in
// ascending order, then 0.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

struct IdentKitRecord {
    std::optional<std::uint8_t> bodyPart;                    // 1
    std::optional<std::vector<std::uint16_t>> models;        // 2
    bool nonSelectable = false;                              // 3
    std::vector<Replacement> recolours;                      // 40 when any
    std::vector<Replacement> retextures;                     // 41 when any
    std::array<std::optional<std::uint16_t>, 5> headModels;  // 60-64
    std::array<std::optional<std::uint16_t>, 5> unused;      // 65-69: read and dropped
};

[[nodiscard]] std::vector<std::uint8_t> EncodeIdentKit(const IdentKitRecord& record);

}  // namespace mrth::test
