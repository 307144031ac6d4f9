#pragma once
// Op group 6300-6599: the world list, typed parameters of NPC, location,
// object and struct definitions, the platform's text input, haptics and a
// few host constants. Only 6500-6530 are defined.

#include <cstdint>

#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick {

class ScriptOps6300 {
public:
    static constexpr std::int32_t FirstGroup = 63;
    static constexpr std::int32_t LastGroup = 65;

    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // Installs the handler for groups 63 to 65.
    static void install(ScriptVM& vm);
};

}  // namespace mrth::tarnwick
