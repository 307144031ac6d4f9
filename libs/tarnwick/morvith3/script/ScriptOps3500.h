#pragma once
// Ops 3500-3599: the held, pressed and released key tables; a key code
// outside them reads 0.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3500 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
