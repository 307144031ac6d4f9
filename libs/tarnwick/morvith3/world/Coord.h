#pragma once
// A tile of the game world: plane 0..3 and x, y in 0..16383 (x east, y
// north). It travels in packets and tables as one integer: y in bits 0-13,
// x in 14-27, plane in 28-29; the packed value -1 is no tile.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace mrth::tarnwick {

struct Coord {
    static constexpr std::int32_t NonePacked = -1;

    std::int32_t plane = -1;
    std::int32_t x = -1;
    std::int32_t y = -1;

    // No tile.
    constexpr Coord() = default;
    constexpr Coord(std::int32_t planeValue, std::int32_t xValue, std::int32_t yValue)
        : plane(planeValue), x(xValue), y(yValue) {}
    // A tile of plane 0.
    constexpr Coord(std::int32_t xValue, std::int32_t yValue) : plane(0), x(xValue), y(yValue) {}

    constexpr bool operator==(const Coord&) const = default;

    static constexpr Coord fromPacked(std::int32_t packed) {
        Coord coord;
        coord.setPacked(packed);
        return coord;
    }
    // Bits 30-31 are ignored.
    constexpr void setPacked(std::int32_t packed) {
        if (packed == NonePacked) {
            none();
            return;
        }
        plane = (packed >> 28) & 3;
        x = (packed >> 14) & 0x3FFF;
        y = packed & 0x3FFF;
    }
    // Each field is kept to its bits, so bits 30-31 stay zero; no tile
    // packs to -1.
    constexpr std::int32_t packed() const;

    constexpr void none();
    constexpr bool isNone() const;

    // The map square (64 x 64 tiles) holding the tile.
    constexpr std::pair<std::int32_t, std::int32_t> getMapSquare() const {
        return {x >> 6, y >> 6};
    }

    // "plane,squareX,squareY,localX,localY"; no tile gives "-1,-1,-1,63,63".
    std::string toString() const { return toString(","); }
    inline std::string toString(std::string_view separator) const;
};

// The one value of no tile that every test for a missing position compares with.
inline constexpr Coord NoCoord{-1, -1, -1};

constexpr void Coord::none() {
    *this = NoCoord;
}

constexpr bool Coord::isNone() const {
    return *this == NoCoord;
}

constexpr std::int32_t Coord::packed() const {
    if (isNone()) return NonePacked;
    return (plane & 3) << 28 | (x & 0x3FFF) << 14 | (y & 0x3FFF);
}

inline std::string Coord::toString(std::string_view separator) const {
    // Arithmetic shifts and masks, so no tile reads -1,-1,-1,63,63.
    const std::int32_t parts[] = {plane, x >> 6, y >> 6, x & 63, y & 63};
    std::string text;
    text.reserve(24 + 4 * separator.size());
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        if (i != 0) text.append(separator);
        text.append(std::to_string(parts[i]));
    }
    return text;
}

// The map square of a zone given as a pair of zone numbers (8 x 8 tiles).
constexpr std::pair<std::int32_t, std::int32_t> zoneToMapSquare(std::int32_t zoneX,
                                                                std::int32_t zoneY) {
    return {zoneX >> 3, zoneY >> 3};
}

}  // namespace mrth::tarnwick
