#pragma once
// Ops 3300-3399: the game state: cycle, inventories (and the +32768 set),
// skills, coordinates, members, rights, countdown, world, energy, weight,
// login flag, game mode, mouse and idle time. A skill outside the tables
// reads 0.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3300 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
