#pragma once
// Client-script ops 6600-6640 and 6693-6699 on the world map: areas and
// their bounds, the view's centre and zoom, coordinate conversions,
// flashing, element filters, the element queries and iteration, map
// element definitions and the active map element of the run. Arguments
// pop in push order; results push in the order listed. Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
class WorldMap;
enum class ScriptOpResult : std::int32_t;

class WorldMapOps {
public:
    // UnknownOp for every other opcode (6641-6692 among them).
    static ScriptOpResult execute(ScriptVM& vm, WorldMap& worldMap, std::int32_t opcode);
};

}  // namespace mrth::tarnwick
