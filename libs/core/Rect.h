/*
 * Plain value type for integer rectangles, compared field by field, whose overlap calculation
 * accepts inputs that do not meet.
 */
#pragma once
// An integer rectangle: position and size.

#include <algorithm>
#include <cstdint>

namespace mrth {

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int32_t x_, std::int32_t y_, std::int32_t width_, std::int32_t height_)
        : x(x_), y(y_), width(width_), height(height_) {}

    constexpr void Set(std::int32_t x_, std::int32_t y_, std::int32_t width_,
                       std::int32_t height_) {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    // The overlap of a and b, unclamped: disjoint rectangles give a zero or
    // negative size.
    [[nodiscard]] static constexpr Rect Intersect(const Rect& a, const Rect& b) {
        // Edges are widened to 64 bits because x + width can exceed the 32-bit range. The
        // resulting width is at most the smaller input width, and likewise the height. For {0, 0,
        // 10, 10} and {20, 5, 10, 10}, left is 20 and right is 10, giving width -10, while the
        // height is 10 - 5 = 5.
        const std::int64_t left = std::max(a.x, b.x);
        const std::int64_t top = std::max(a.y, b.y);
        const std::int64_t right =
            std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
        return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
    }
};

}  // namespace mrth
