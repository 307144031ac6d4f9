#pragma once
// The rank icons that the text markup's "img=" tag draws, painted by the
// project: one file of RankIconCount images, each 11 x 11 in a 12 x 11 full
// image (a clear column on the right keeps the name that follows apart).
// Icon 0 a silver crown, 1 a gold crown, 2 a blue star, 3 a green shield;
// the chat ranks 1 to 4 show them in that order. The sprite archive keeps
// the file as file "" of the group named tarnwick::LoadingSpriteGroups::
// RankIcons.

#include <cstdint>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

inline constexpr std::uint32_t RankIconCount = 4;
inline constexpr std::uint32_t RankIconSide = 11;
inline constexpr std::uint32_t RankIconFullWidth = RankIconSide + 1;

[[nodiscard]] SpriteArchiveLayout RankIconSprites();

}  // namespace mrth::test
