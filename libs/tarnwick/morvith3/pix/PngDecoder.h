#pragma once
// libpng from memory to 8-bit RGBA rows, whatever the file holds: the body
// of Image::decodePng, through which every sprite made from a PNG is
// decoded, and of the cache's image-group packing, which decodes straight
// into its own storage.

#include <cstdint>
#include <functional>
#include <span>

#include "tarnwick/morvith3/pix/PngLimits.h"

namespace mrth::tarnwick {

// Asked once the header has been read and checked against the limits: the
// destination of width x height x 4 bytes, rows top to bottom, which the
// decoder writes whole (so it need not be cleared). Null when it cannot be
// had: the image is refused.
using PngPixelAllocator = std::function<std::uint8_t*(std::uint32_t width, std::uint32_t height)>;

// True when the whole image was decoded into the allocated pixels. False for
// a corrupt, truncated or over-limit file (nothing allocated in the last
// case), or when allocate answered null; the pixels are then unspecified.
// Never reads outside bytes. Safe on any thread.
[[nodiscard]] bool DecodePngRgba(std::span<const std::uint8_t> bytes, PngLimits limits,
                                 const PngPixelAllocator& allocate);

}  // namespace mrth::tarnwick
