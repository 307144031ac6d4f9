#pragma once
// The groups of the config archive that hold definitions, one file per id.

#include <cstdint>

namespace mrth::tarnwick {

class Archive;

struct ConfigGroups {
    static constexpr std::int32_t FloorUnderlay = 1;
    static constexpr std::int32_t IdentKit = 3;
    static constexpr std::int32_t FloorOverlay = 4;
    static constexpr std::int32_t Inv = 5;
    static constexpr std::int32_t Loc = 6;
    static constexpr std::int32_t Enum = 8;
    static constexpr std::int32_t Npc = 9;
    static constexpr std::int32_t Obj = 10;
    static constexpr std::int32_t Param = 11;
    static constexpr std::int32_t Seq = 12;
    static constexpr std::int32_t SpotAnim = 13;
    static constexpr std::int32_t VarBit = 14;
    // Only its file count is read: the client keeps one transient text per file.
    static constexpr std::int32_t TransientText = 15;
    static constexpr std::int32_t VarPlayer = 16;
    static constexpr std::int32_t VarClient = 19;
    static constexpr std::int32_t Hitsplat = 32;
    static constexpr std::int32_t HealthBar = 33;
    static constexpr std::int32_t Struct = 34;
    static constexpr std::int32_t MapElement = 35;
    static constexpr std::int32_t VarClientString = 37;
    static constexpr std::int32_t DbRow = 38;
    static constexpr std::int32_t DbTable = 39;
    // Typed server variables, one file of one opcode per variable.
    static constexpr std::int32_t TypedVariable = 40;
};

// The file slots (highest file id + 1) that the archive's index lists for
// the group; -1 when the index lists no such group.
std::int32_t fileSlotCount(const Archive& archive, std::int32_t group);

}  // namespace mrth::tarnwick
