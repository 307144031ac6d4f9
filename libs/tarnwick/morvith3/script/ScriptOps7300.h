#pragma once
// Ops 7300-7499: 7400-7409 work on the named string lists of the client
// variables store, 7450-7464 on the menu entries (ScriptOps7100); every
// other opcode of the range answers UnknownOp. A list id outside
// 0 .. list count - 1 (negative ones included) answers UnknownOp after the
// op's values are popped; 7407 reads its id in place, so on failure the id
// stays on the stack.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps7300 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
