#pragma once
// The texts of menu targets: colour tags and combat-level names.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

// "<col=" with the colour in lower-case hex without leading zeros and ">".
[[nodiscard]] std::string colourTag(std::uint32_t colour);
// The colour tag of a level as seen from the player's own level.
[[nodiscard]] std::string combatLevelColour(std::int32_t level, std::int32_t own);
// The name alone below level 1; else the name, the colour tag (none when
// own is -1), a space and " (level-N)".
[[nodiscard]] std::string formatCombatLevelName(std::string_view name, std::int32_t level,
                                                std::int32_t own);
// Target text followed by " -> " and the object's text.
[[nodiscard]] std::string targetOnText(std::string_view targetName, std::string_view object);
// Only spaces and tabs.
[[nodiscard]] bool isBlankText(std::string_view text);

}  // namespace mrth::tarnwick
