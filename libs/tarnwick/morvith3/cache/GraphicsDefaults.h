#pragma once
// The graphics defaults record of the defaults archive (17): a first value
// and the ids of the eleven sprites the client loads at start-up (the
// loading stages, the minimap).
//
// File 3 is an opcode stream ending in opcode 0: 1 = a 24-bit value, 2 =
// eleven big ids (readSmartInt). An unknown opcode is reported and skipped.
// A stream that ends before its 0 is refused: the record keeps its values.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct GraphicsDefaults {
    static constexpr std::int32_t FileId = 3;
    static constexpr std::size_t SpriteCount = 11;

    // Takes one report text; empty while error reporting is off.
    using Reporter = std::function<void(const std::string&)>;

    // Reads file 3 of the defaults archive. False, with the record
    // unchanged, when the file is not available or is refused.
    [[nodiscard]] bool decode(Archive& defaults, const Reporter& report);
    // The same over the file's bytes (from the buffer's position).
    [[nodiscard]] bool decode(Buffer& file, const Reporter& report);

    // Sprite entry 1..11; -1 for an entry outside that range.
    [[nodiscard]] std::int32_t sprite(std::size_t entry) const {
        return entry >= 1 && entry <= SpriteCount ? m_spriteIds[entry - 1] : -1;
    }

    std::int32_t m_value = 0;
    std::array<std::int32_t, SpriteCount> m_spriteIds{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace mrth::tarnwick
