#pragma once
// Ops 7700-7899: the hiscore lookup (7800-7814; the rest answer UnknownOp).
// 7800 starts a lookup of a player in a table, the others poll its state
// and read the entries. Without a lookup every defined op pops its values
// and pushes what an idle lookup gives; no op stops the run.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps7700 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
