#pragma once
// Ops 5600-5699: the connection-check wait, account creation and linking
// through the platform's sign-in, and the membership page.

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps5600 {
public:
    // The sign-in poll's fixed timer id: a second link replaces the poll.
    static constexpr std::uint64_t SignInPollTimerId = 0xFEDE6A7E00000001ull;
    static constexpr std::uint64_t SignInPollMs = 50;
    static constexpr std::int32_t ConnectionCheckWaitCycles = 250;

    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // "steam" 10, "morvith" 9, "google" 4, "apple" 8, else -1.
    static std::int32_t providerCode(std::string_view provider);
    // "create" 1, "link" 2, else 0.
    static std::int32_t signInMode(std::string_view action);
};

}  // namespace mrth::tarnwick
