#pragma once
// Client-script ops 7250-7264 on the minimap: wheel zoom, scale, icon
// scale, re-render, dot styles, visibility and labels, ignored players.
// Arguments pop in push order; results push in the order listed.
// Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class Minimap;
class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class MinimapOps {
public:
    static constexpr std::int32_t FirstOp = 7250;
    static constexpr std::int32_t LastOp = 7264;

    // UnknownOp outside FirstOp..LastOp.
    static ScriptOpResult execute(ScriptVM& vm, Minimap& minimap, std::int32_t opcode);
};

}  // namespace mrth::tarnwick
