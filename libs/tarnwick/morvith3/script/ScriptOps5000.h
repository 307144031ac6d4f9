#pragma once
// Ops 4300-5099 (5000-5031 defined): chat filter modes and their packet,
// abuse reports, public and private chat, the chat history's messages and
// neighbours, the chat search text, the time-stamp mode and the console
// hook. Op 5020 only prints to the console: scripts come from the server
// and must not run console commands.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps5000 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
