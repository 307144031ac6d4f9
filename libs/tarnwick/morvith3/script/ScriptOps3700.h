#pragma once
// Ops 3700-3799: platform achievements (3700), int stats (3701) and the
// store of both (3702), through the application's platform bridge. A
// missing bridge (or, for 3700 and 3701, one not initialised) gives 0;
// a value already as wanted gives 1 and calls nothing more. The other
// opcodes of the range are unknown.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3700 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
