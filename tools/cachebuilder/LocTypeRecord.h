/*
 * Describes one location definition as plain data and declares the function that serialises it. A
 * caller sets only the fields it wants: an empty optional, a false flag or an empty replacement or
 * parameter list leaves its opcode out. EncodeLocType takes the record by const reference and
 * looks at nearly every field on its own, so values that depend on each other are for the caller
 * to match.
 */
#pragma once
// Location definition records (config group 6): a field-level description
// and its encoder, which writes the opcodes of the fields that are set in
// ascending order, then 0.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

// Members stand in the order they are encoded, and the number beside each is its opcode. The
// optionals keep "not given" apart from a given zero: sizeX unset writes nothing, while sizeX = 0
// writes opcode 14 and a 0.
struct LocTypeRecord {
    // Written as the 16-bit id followed by the shape byte, so one id can be listed several times
    // under different shapes.
    struct ShapedModel {
        std::uint16_t id = 0;
        std::uint8_t shape = 0;
    };
    struct AmbientSound {
        std::uint16_t id = 0;
        std::uint8_t range = 0;
    };
    // Written in the order valueA, valueB, range, ids. It does not replace ambientSound: with both
    // set, opcodes 78 and 79 both go out.
    struct AmbientSounds {
        std::uint16_t valueA = 0;
        std::uint16_t valueB = 0;
        std::uint8_t range = 0;
        std::vector<std::uint16_t> ids;
    };

    // A present but empty list differs from an absent one: it still writes opcode 1 with a count
    // of 0. It is also independent of unshapedModels, and setting both writes both.
    std::optional<std::vector<ShapedModel>> models;            // 1
    std::optional<std::string> name;                           // 2
    std::optional<std::vector<std::uint16_t>> unshapedModels;  // 5
    std::optional<std::uint8_t> sizeX;                         // 14
    std::optional<std::uint8_t> sizeY;                         // 15
    bool noCollision = false;                                  // 17
    bool projectilesPass = false;                              // 18
    std::optional<std::uint8_t> interactive;                   // 19
    bool contourFlat = false;                                  // 21
    bool unlitModel = false;                                   // 22
    bool occludes = false;                                     // 23
    std::optional<std::uint16_t> animationId;                  // 24
    bool wallCollision = false;                                // 27
    std::optional<std::uint8_t> decorOffset;                   // 28
    std::optional<std::int8_t> ambient;                        // 29
    // Each slot has its own opcode, 30 plus the index, so actions[4] is 34. A slot holding an
    // empty string still counts as set.
    std::array<std::optional<std::string>, 5> actions;         // 30-34
    std::optional<std::int8_t> contrast;                       // 39
    // Unlike the model lists, these two have no separate absent state: empty means the opcode is
    // left out.
    std::vector<Replacement> recolours;                        // 40 when any
    std::vector<Replacement> retextures;                       // 41 when any
    std::optional<std::uint16_t> category;                     // 61
    bool mirrored = false;                                     // 62
    bool noShadow = false;                                     // 64
    std::optional<std::uint16_t> modelSizeX;                   // 65
    std::optional<std::uint16_t> modelHeight;                  // 66
    std::optional<std::uint16_t> modelSizeY;                   // 67
    std::optional<std::uint16_t> mapSceneId;                   // 68
    std::optional<std::uint8_t> accessMask;                    // 69
    std::optional<std::int16_t> offsetX;                       // 70
    std::optional<std::int16_t> offsetHeight;                  // 71
    std::optional<std::int16_t> offsetY;                       // 72
    bool flag73 = false;                                       // 73
    bool nonSolid = false;                                     // 74
    std::optional<std::uint8_t> tagBit;                        // 75
    // Whether the list has a default target selects the opcode, so a record carries one form or
    // the other, not both.
    std::optional<TransformList> transforms;                   // 77, or 92 with a default
    std::optional<AmbientSound> ambientSound;                  // 78
    std::optional<AmbientSounds> ambientSounds;                // 79
    std::optional<std::uint8_t> contourGround;                 // 81
    std::optional<std::uint16_t> mapElementId;                 // 82
    bool noAnimationStart = false;                             // 89
    std::vector<ParamEntry> params;                            // 249 when any
};

[[nodiscard]] std::vector<std::uint8_t> EncodeLocType(const LocTypeRecord& record);

}  // namespace mrth::test
