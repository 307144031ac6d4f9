#pragma once
// Ops 7000-7099: the highlight ops (7000-7044, HighlightOps) belong to the
// client's highlight store, which the host runs them on; a host without one,
// and 7045-7099, leave the op unknown.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps7000 {
public:
    static constexpr std::int32_t LastHighlightOp = 7044;
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
