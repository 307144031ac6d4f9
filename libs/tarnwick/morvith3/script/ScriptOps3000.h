#pragma once
// Ops 3000-3199 (3100-3189 defined, 3114 not): chat lines, the local
// player's sequence, the close-modals request, the script packets, player
// options by name, drag starts, client flags and the player filter,
// preferences by member, the menu's display settings, camera turn rates,
// input capture, the remembered name, the terms, loading, brightness,
// draw distance, frame-set preloading, and the platform pass-through
// (3134-3180, ScriptOps3000_Platform.cpp).

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps3000 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // The decimal value of text (an optional sign, then digits); 0 when
    // there is no digit, a character that is not one, or the value leaves
    // 32 bits.
    static std::int32_t parseDecimal(std::string_view text);

private:
    static ScriptOpResult executePlatform(ScriptVM& vm, std::int32_t opcode);
};

}  // namespace mrth::tarnwick
