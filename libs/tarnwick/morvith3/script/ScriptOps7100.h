#pragma once
// Ops 7100-7199: the selected menu entry and the ground items of a tile;
// the entry operations, which 7450-7464 use on an entry index.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps7100 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // Ops 7450-7464: the entry operations on a popped index, the entry
    // count, the selected index and the category modes.
    static ScriptOpResult executeIndexed(ScriptVM& vm, std::int32_t opcode);
};

}  // namespace mrth::tarnwick
