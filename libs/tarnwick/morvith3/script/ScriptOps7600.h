#pragma once
// Ops 7600-7699: the loot tracker's sources, loot and ignore patterns
// (7600-7617; the rest answer UnknownOp). Without a loot tracker every
// defined op pops its values and pushes its default, as a failed statement
// does; no op stops the run.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps7600 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
