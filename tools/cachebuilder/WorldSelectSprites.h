#pragma once
// The world-select screen's images for the sample caches, drawn here: cell
// backgrounds by world type (members a shade lighter), location flags (the
// members row striped), the sort arrows, the membership stars and the two
// paging arrows.

#include <array>
#include <optional>
#include <string_view>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

// Groups of their own beside the title's counted images.
constexpr std::array<std::string_view, 2> WorldSelectArrowNames{"leftarrow", "rightarrow"};

// The file for one of "sl_back", "sl_flags", "sl_arrows", "sl_stars",
// "leftarrow" and "rightarrow"; none for any other name.
[[nodiscard]] std::optional<SpriteArchiveLayout> WorldSelectSpriteFile(std::string_view name);

}  // namespace mrth::test
