#pragma once
// Material definition records in both encodings, whole and valid, with
// every optional block the flags announce; and the converted records the
// texture definition conversion writes.

#include <array>
#include <cstdint>
#include <vector>

namespace mrth::test {

struct MaterialAnimation {
    std::int8_t first = 0;
    std::int8_t second = 0;
    std::uint32_t value = 0;              // 24 bits
    std::array<std::uint8_t, 5> bytes{};  // the first three are switches (0 or 1)
    std::uint16_t last = 0;
};

struct MaterialRecord {
    std::uint8_t encoding = 0;  // 0 standard, else extended
    std::uint8_t sizeCode = 1;
    std::uint32_t flagsA = 0;  // standard only
    std::uint32_t colour = 0;
    std::uint32_t secondValue = 0;
    std::uint8_t addressModes = 9;
    std::uint32_t flags = 0;  // flags B, or the extended flags word
    std::uint32_t block18 = 0;
    std::uint32_t block19 = 0;
    std::array<float, 4> block19Floats{};  // as read: the first two are stored inverted
    std::array<float, 2> block4Floats{};
    float floatA1 = 0.0f;
    std::uint8_t enabled = 1;
    std::uint8_t tableIndex = 1;  // as stored
    std::uint8_t mode = 0;
    std::uint8_t modeExtra = 0;
    std::array<float, 3> block11Floats{};
    std::uint8_t scrollAxes = 0;  // standard; the extended word's bits 8 and 9
    std::int16_t scrollU = 0;     // in speed units
    std::int16_t scrollV = 0;
    bool animated = false;
    MaterialAnimation animation;
    // Extended only.
    std::array<std::uint8_t, 3> extendedModes{};
    std::array<std::uint32_t, 3> extendedValues{};
    std::array<float, 5> extendedFloats{};  // bits 12, 13, 14, 16, 17
    std::uint32_t extendedValue15 = 0;
    std::uint8_t secondTableIndex = 0;
    std::uint16_t trailer = 0;
};

// The record with its encoding byte first.
[[nodiscard]] std::vector<std::uint8_t> EncodeMaterialRecord(const MaterialRecord& record);

// What the conversion writes for a texture of colour (0xFFFF for none),
// scroll direction and speed.
[[nodiscard]] std::vector<std::uint8_t> EncodeConvertedMaterial(std::uint16_t colour,
                                                                std::uint8_t direction,
                                                                std::uint8_t speed);

// Records that between them carry every optional block of both encodings.
[[nodiscard]] std::vector<MaterialRecord> SampleMaterialRecords();

}  // namespace mrth::test
