#pragma once
// Ops 7000-7044 on the client's highlight store: for each kind k (0..8) of
// HighlightStore, 7000 + 5k sets a slot's style, +1 adds a slot to a key,
// +2 removes it, +3 tests it (pushes 1 or 0) and +4 clears the slot. The
// host's highlight op runs them (ScriptOps7000).

#include <cstdint>

namespace mrth::tarnwick {

class HighlightStore;
class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class HighlightOps {
public:
    static constexpr std::int32_t FirstOp = 7000;
    static constexpr std::int32_t LastOp = 7044;

    // UnknownOp outside 7000..7044.
    static ScriptOpResult execute(ScriptVM& vm, HighlightStore& store, std::int32_t opcode);
};

}  // namespace mrth::tarnwick
