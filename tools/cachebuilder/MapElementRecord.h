/*
 * Holds the plain data from which a map element is encoded, with presence kept apart from value by
 * optionals. The caller fills in what it wants and hands the record over by const reference; a
 * default record has no field to write. The number beside a field is the opcode that carries it.
 */
#pragma once
// Encoder of world-map element records (config group 35): the opcodes of
// the fields that are set, in opcode order, then 0.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mrth::test {

struct MapElementRecord {
    // Stored as the point count, the points, value, the extras count, the extras and then the
    // point bytes. The limits of 255 come from the one-byte counts.
    struct Polygon {
        std::vector<std::pair<std::int16_t, std::int16_t>> points;  // at most 255
        std::int32_t value = 0;
        std::vector<std::int32_t> extras;      // at most 255
        std::vector<std::uint8_t> pointBytes;  // one per point
    };

    std::optional<std::int32_t> spriteId;                         // 1, smart: -1 or 0 to 0x7FFFFFFF
    std::optional<std::int32_t> altSpriteId;                      // 2
    std::optional<std::string> name;                              // 3
    std::optional<std::uint32_t> textColour;                      // 4
    std::optional<std::uint32_t> altTextColour;                   // 5
    std::optional<std::uint8_t> textSize;                         // 6
    std::optional<std::uint8_t> flags;                            // 7
    std::optional<std::uint8_t> opcode8Byte;                      // 8
    // The index decides the opcode, so the entry at index 2 is opcode 12 whether or not the
    // earlier ones are set.
    std::array<std::optional<std::string>, 5> menuActions;        // 10 to 14
    std::optional<Polygon> polygon;                               // 15
    bool opcode16Flag = true;                                     // false: 16
    std::optional<std::string> secondaryName;                     // 17
    std::optional<std::int32_t> extraSpriteId;                    // 18
    std::optional<std::uint16_t> category;                        // 19
    std::optional<std::int32_t> opcode21Value;                    // 21
    std::optional<std::int32_t> opcode22Value;                    // 22
    // Three bytes written in array order with no count before them.
    std::optional<std::array<std::uint8_t, 3>> opcode23Values;    // 23
    std::optional<std::pair<std::int16_t, std::int16_t>> offset;  // 24
    std::optional<std::int32_t> fourthSpriteId;                   // 25
    std::optional<std::uint8_t> opcode28Value;                    // 28
    std::optional<std::uint8_t> opcode29Value;                    // 29
    std::optional<std::uint8_t> opcode30Value;                    // 30
};

// Aborts the process with a message on stderr when the polygon breaks its limits or has a
// different number of points and point bytes.
[[nodiscard]] std::vector<std::uint8_t> EncodeMapElement(const MapElementRecord& record);

}  // namespace mrth::test
