#pragma once
// Ops 5700-6299 (6200-6232 defined): the view's zoom values and limits,
// the game view's measure, the UI zoom and quality, the game view's edges
// in UI units and the side panels.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps5700 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // 2^(value / 256 + 7), saturated to the int range, cut to 16 bits;
    // 256 when that is not positive.
    static std::int16_t zoomFromScript(std::int32_t value);
    // The inverse: (log2(zoom) - 7) x 256, truncated.
    static std::int32_t zoomToScript(std::int16_t zoom);
};

}  // namespace mrth::tarnwick
