#pragma once
// Ops 3200-3299: sound, song and jingle requests, and preferences addressed
// by id (the client's set first where both hold an id).

#include <cstdint>

namespace mrth::tarnwick {

class PreferenceBinding;
class ScriptGameServices;
class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3200 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // The preference of id in the client's or the game's set; null when
    // the set does not exist or has no such id.
    static PreferenceBinding* clientBinding(ScriptGameServices& game, std::int32_t id);
    static PreferenceBinding* gameBinding(ScriptGameServices& game, std::int32_t id);
};

}  // namespace mrth::tarnwick
