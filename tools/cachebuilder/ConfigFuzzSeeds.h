#pragma once
// Seed inputs for the definition decoding fuzzer. The first byte selects
// what the rest is:
//   0: a parameter definition record     1: a variable bit record
//   2: a player-variable record          3: a client-variable record
//   4: a client-list record              5: an opcode 249 payload
//   6: a location record                 7: a sequence record
//   8: a character record                9: an object record
//   10: an object customisation: the object id (1), then the appearance bytes
//   11: an identity kit record           12: a spot animation record
//   13: a hitsplat record                14: a health bar record
//   15: a value type list                16: a type list, then its values
//   17: a database table record          18: a database row record
//   19: a database index file
//   20: an enum record, then lookups     21: an inventory record
//   22: a struct record                  23: a floor underlay record
//   24: a floor overlay record           25: a world-map element record
//   26: a typed-variable definition: its length (1), the definition file,
//       then a value packet read by the definition's type

#include <cstdint>
#include <vector>

namespace mrth::test {

enum class ConfigFuzzTarget : std::uint8_t {
    ParamType = 0,
    VarBit = 1,
    VarPlayer = 2,
    VarClient = 3,
    VarClientString = 4,
    Params = 5,
    LocType = 6,
    SeqType = 7,
    NpcType = 8,
    ObjType = 9,
    ObjCustomisation = 10,
    IdentKit = 11,
    SpotAnim = 12,
    Hitsplat = 13,
    HealthBar = 14,
    ValueTypes = 15,
    TypedValues = 16,
    DbTable = 17,
    DbRow = 18,
    DbIndex = 19,
    Enum = 20,
    Inv = 21,
    Struct = 22,
    FloorUnderlay = 23,
    FloorOverlay = 24,
    MapElement = 25,
    TypedVarDefinition = 26,
};
constexpr std::uint8_t ConfigFuzzTargets = 27;

// Every sample definition of the builder's caches, and a few parameter blocks.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> BuildConfigFuzzSeeds();

}  // namespace mrth::test
