#pragma once
// The minimap's sprite files, drawn by the project: the compass, the rim
// arrow of an off-map hint, the marker set (0 the walk flag, 1 the hint
// marker), the dot base set (2 the dot every dot kind is tinted from) and
// the shape masks of the minimap and compass components (an opaque frame
// round a transparent disc: the disc is where the map shows).

#include <cstdint>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

// 51 x 51, turned about (25, 25): a disc with a red needle to the north.
[[nodiscard]] SpriteArchiveLayout MinimapCompassSprite();
// 30 x 30, pointing up from its centre.
[[nodiscard]] SpriteArchiveLayout MinimapHintArrowSprite();
[[nodiscard]] SpriteArchiveLayout MinimapMarkerSprites();
[[nodiscard]] SpriteArchiveLayout MinimapDotBaseSprites();
// width x height, the disc (an ellipse) inscribed.
[[nodiscard]] SpriteArchiveLayout MinimapShapeMaskSprite(std::uint32_t width,
                                                         std::uint32_t height);

// The sample interfaces' minimap and compass components, and their mask
// sprites' groups in the sprite archive.
inline constexpr std::uint32_t SampleMinimapSide = 150;
inline constexpr std::uint32_t SampleCompassSide = 51;
inline constexpr std::uint32_t SampleMinimapMaskGroup = 120;
inline constexpr std::uint32_t SampleCompassMaskGroup = 121;
// Their places in the newer sample interface (512 x 334), left of the game
// view.
inline constexpr std::int32_t SampleMinimapX = 92;
inline constexpr std::int32_t SampleMinimapY = 180;
inline constexpr std::int32_t SampleCompassX = 36;
inline constexpr std::int32_t SampleCompassY = 279;

}  // namespace mrth::test
