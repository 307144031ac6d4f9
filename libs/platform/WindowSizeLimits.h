#pragma once
// The largest client area the window is ever given, whatever a preference,
// a script or a saved placement asks for.
//
// 7680 x 4320 is the largest display in use (8K). It stays far below the
// X protocol's 16-bit window sides (65535; a larger side wraps in the
// server while SDL keeps the number it was given) and below the 16384 that
// GL 4.x devices must allow for viewports and render buffers, and a canvas
// of that size is about 130 MB, where 20000 x 20000 needs gigabytes.

#include <algorithm>
#include <cstdint>

namespace mrth {

inline constexpr std::int32_t MaxWindowClientWidth = 7680;
inline constexpr std::int32_t MaxWindowClientHeight = 4320;

// A requested side brought within 1 and its bound.
constexpr std::int32_t BoundWindowClientWidth(std::int64_t width) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 1, MaxWindowClientWidth));
}
constexpr std::int32_t BoundWindowClientHeight(std::int64_t height) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 1, MaxWindowClientHeight));
}

}  // namespace mrth
