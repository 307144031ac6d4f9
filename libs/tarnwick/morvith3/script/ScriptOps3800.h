#pragma once
// Ops 3800-3899: the clan settings (3800-3822) and clan channels
// (3850-3861) the client holds, and whether a friend channel is joined
// (3890). 3800/3801 and 3850/3851 select the settings or channel that the
// later reads use; a read without a selection aborts with code 1. Member,
// banned and position indexes outside the lists give the op's neutral
// value (0, -1 or the empty text). The other opcodes are unknown.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3800 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
