#pragma once
// How large a PNG may be, by where it comes from. The header's size decides
// the pixel allocation, so an image over its budget is refused when its
// header is read, before anything is allocated for it.

#include <cstdint>

namespace mrth::tarnwick {

struct PngLimits {
    std::uint32_t maxSide = 0;    // width and height each
    std::uint64_t maxPixels = 0;  // width x height
};

enum class PngSource : std::uint8_t {
    WebImage,    // downloaded: web-message and interface images
    CacheImage,  // cache groups: title and loading-screen art, texture sets
};

// The one table of budgets.
[[nodiscard]] PngLimits PngLimitsFor(PngSource source);

}  // namespace mrth::tarnwick
