#pragma once
// Op groups 6600-6699 and 7200-7299: components attached to NPCs,
// players, locations and tiles (7200-7214); the world map's ops
// (6600-6640, 6693-6699) and the minimap's (7250-7264) go to their op
// functions; the rest are unknown.

#include <cstdint>

#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

class ScriptOps7200 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    static ScriptOpResult executeWorldMap(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // Installs both groups.
    static void install(ScriptVM& vm);
};

}  // namespace mrth::tarnwick
