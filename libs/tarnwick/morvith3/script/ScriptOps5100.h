#pragma once
// Ops 5100-5399: window mode, size and topmost state, the aspect-ratio
// limit, screenshots and the folder picker. Only the "ScreenshotPath"
// folder is ever written: a script names that folder (or none) and a
// plain file name; anything else writes nothing.

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps5100 {
public:
    // The screenshot timers: the capture, then the interface shown again.
    static constexpr std::uint64_t CaptureDelayMs = 150;
    static constexpr std::uint64_t RestoreDelayMs = 300;

    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
    // Installs 5100-6299: this group, the camera (5400), the account
    // (5600) and the view (5700) groups.
    static void installWindowAndViewGroups(ScriptVM& vm);
    // Letters, digits, space, '_', '-' and a '.' that does not lead.
    static bool isPlainFileName(std::string_view name);
};

}  // namespace mrth::tarnwick
