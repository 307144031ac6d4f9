#pragma once
// Ops 3400-3499: enum lookups, typed (3408) and untyped (3400), and the
// entry count (3411).

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3400 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
