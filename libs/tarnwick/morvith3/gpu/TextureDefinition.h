#pragma once
// A material definition record of the material texture path, in its two
// encodings. Fields that index tables the renderer would own are kept as
// the raw indices. Every read is checked: a record cut short, or one that
// announces more than it holds, decodes to nothing.

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

class Buffer;

struct TextureAnimation {
    std::int32_t first = 0;   // signed byte
    std::int32_t second = 0;  // signed byte
    std::int32_t value = 0;   // 24-bit
    std::array<bool, 3> switches{};
    std::array<std::uint8_t, 2> bytes{};
    std::int32_t last = 0;  // 16-bit
};

struct TextureDefinition {
    // Texel size of the size codes 0..4; other codes give 0.
    static constexpr std::array<std::int32_t, 5> SizeTexels{64, 128, 256, 512, 1024};
    // A scroll speed unit in texture widths per tick.
    static constexpr float ScrollSpeedUnit = 6.0560167e-5f;

    std::int32_t encoding = 0;  // 0 standard, else extended
    std::int32_t sizeCode = 0;
    std::int32_t size = 0;  // texels

    std::uint32_t flagsA = 0;  // standard only
    std::array<bool, 5> optionsA{};
    bool hasColour = false;
    std::uint32_t colour = 0;
    bool hasSecondValue = false;
    std::uint32_t secondValue = 0;

    std::int32_t addressModeU = 0;  // table indices 0..7
    std::int32_t addressModeV = 0;

    std::uint32_t flagsB = 0;        // the standard flags B or the extended flags word
    std::array<bool, 6> optionsB{};  // bits 0, 1, 2, 3, 20, 21 (standard)
    bool hasBlock18 = false;
    std::uint32_t block18 = 0;
    bool hasBlock19 = false;
    std::uint32_t block19 = 0;
    std::array<float, 4> block19Floats{};  // the first two read as reciprocals
    bool hasBlock4 = false;
    std::array<float, 2> block4Floats{};
    bool hasFloatA1 = false;
    float floatA1 = 0.0f;

    bool enabled = false;                // standard: the byte after flags B's blocks
    std::int32_t tableIndex = -1;        // stored + (-1)
    std::int32_t secondTableIndex = -1;  // extended
    std::int32_t mode = 0;
    std::int32_t modeExtra = 0;  // when mode is 1

    bool hasBlock11 = false;
    std::array<float, 3> block11Floats{};

    // Extended only: bits 5, 6, 7 (a mode byte and a 32-bit value each),
    // bits 12, 13, 14, 16, 17 (a float each), bit 15 (a 32-bit value), and
    // the trailing 16-bit value.
    std::array<std::int32_t, 3> extendedModes{};
    std::array<std::uint32_t, 3> extendedValues{};
    std::array<float, 5> extendedFloats{};
    std::uint32_t extendedValue15 = 0;
    std::int32_t trailer = 0;

    std::int32_t scrollAxes = 0;  // bit 0 u, bit 1 v
    float scrollU = 0.0f;
    float scrollV = 0.0f;

    bool hasAnimation = false;
    TextureAnimation animation;

    // The buffer is read from its position, after the encoding byte. False,
    // with out reset, when the record is cut short (logged).
    static bool decode(Buffer& buffer, TextureDefinition& out);
    static bool decodeExtended(Buffer& buffer, TextureDefinition& out);
};

}  // namespace mrth::tarnwick
