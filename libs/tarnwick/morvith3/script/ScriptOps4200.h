#pragma once
// Ops 4200-4299: fields of object definitions, their noted and placeholder
// forms, the shift-click option and the item-name search the client keeps.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps4200 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
