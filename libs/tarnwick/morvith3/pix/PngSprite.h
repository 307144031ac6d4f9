#pragma once
// PNG bytes to a shared ARGB sprite.

#include <cstdint>
#include <memory>
#include <span>

#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

// A sprite of the image's size (offsets 0) with each pixel
// alpha << 24 | red << 16 | green << 8 | blue, and 0 wherever alpha is 0;
// null when the bytes are not a readable PNG within CurrentPngLimits.
[[nodiscard]] std::shared_ptr<Sprite> decodePngSprite(std::span<const std::uint8_t> bytes);

}  // namespace mrth::tarnwick
