// The sample world's textures, painted in code: each a 128 x 128 palette
// sprite that repeats without a seam, shaded along a ramp of colours, with
// its record (one layer, no scroll: a still screen is the same at any
// moment).
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "cachebuilder/SeededRandom.h"
#include "core/HslColour.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

constexpr std::int32_t TextureSide = 128;
// Shades of a ramp; palette entry 0 stays transparent, and no shade is
// black (a black texel is transparent on the GPU).
constexpr std::int32_t Shades = 48;

using Ids = SampleWorldIds;

// A lattice value in 0..1 that repeats every period cells.
double Lattice(std::int32_t x, std::int32_t y, std::int32_t period, std::uint32_t seed) {
    const auto wrap = [period](std::int32_t v) { return ((v % period) + period) % period; };
    std::uint32_t h = static_cast<std::uint32_t>(wrap(x)) * 374761393u +
                      static_cast<std::uint32_t>(wrap(y)) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<double>(h & 0xFFFFu) / 65535.0;
}

double Smooth(double t) {
    return t * t * (3 - 2 * t);
}

// Value noise over cells of the given size (a divisor of the side), so that
// it repeats across the texture's edges.
double Noise(double x, double y, std::int32_t cell, std::uint32_t seed) {
    const std::int32_t period = TextureSide / cell;
    const double fx = x / cell;
    const double fy = y / cell;
    const auto ix = static_cast<std::int32_t>(std::floor(fx));
    const auto iy = static_cast<std::int32_t>(std::floor(fy));
    const double tx = Smooth(fx - ix);
    const double ty = Smooth(fy - iy);
    const double a = Lattice(ix, iy, period, seed);
    const double b = Lattice(ix + 1, iy, period, seed);
    const double c = Lattice(ix, iy + 1, period, seed);
    const double d = Lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double Octaves(double x, double y, std::uint32_t seed) {
    return 0.5 * Noise(x, y, 32, seed) + 0.3 * Noise(x, y, 16, seed + 1) +
           0.2 * Noise(x, y, 8, seed + 2);
}

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(from + (to - from) * t)) << shift;
    }
    return out;
}

// A ramp through the stops, dark to light.
std::uint32_t Ramp(const std::vector<std::uint32_t>& stops, double v) {
    const double at = Clamp01(v) * static_cast<double>(stops.size() - 1);
    const auto i = std::min(static_cast<std::size_t>(at), stops.size() - 2);
    return Mix(stops[i], stops[i + 1], at - static_cast<double>(i));
}

using Shade = std::function<double(std::int32_t x, std::int32_t y)>;

struct Painting {
    std::vector<std::uint32_t> ramp;
    Shade shade;  // 0 (dark) to 1 (light) per texel
};

void Paint(SampleWorldContent& content, std::int32_t id, const Painting& painting) {
    SpriteArchiveLayout layout;
    layout.fullWidth = TextureSide;
    layout.fullHeight = TextureSide;
    for (std::int32_t i = 0; i < Shades; ++i)
        layout.palette.push_back(Ramp(painting.ramp, static_cast<double>(i) / (Shades - 1)) |
                                 0x010101);
    SpriteArchiveImageSpec& image = layout.images.emplace_back();
    image.width = TextureSide;
    image.height = TextureSide;
    std::array<std::uint64_t, 3> sums{};
    for (std::int32_t y = 0; y < TextureSide; ++y) {
        for (std::int32_t x = 0; x < TextureSide; ++x) {
            const auto shade = static_cast<std::int32_t>(
                std::lround(Clamp01(painting.shade(x, y)) * (Shades - 1)));
            image.indices.push_back(static_cast<std::uint8_t>(1 + shade));
            const std::uint32_t rgb = layout.palette[static_cast<std::size_t>(shade)];
            sums[0] += rgb >> 16 & 0xFF;
            sums[1] += rgb >> 8 & 0xFF;
            sums[2] += rgb & 0xFF;
        }
    }
    constexpr std::uint64_t Texels = TextureSide * TextureSide;
    const auto average = static_cast<std::uint32_t>(sums[0] / Texels << 16 |
                                                    sums[1] / Texels << 8 | sums[2] / Texels);
    TextureRecord record;
    record.averageColour = RgbToHsl(average);
    record.opaque = true;
    record.spriteIds = {static_cast<std::uint16_t>(SampleTextureSpriteFirstId + id)};
    record.layerColours = {0};
    content.textures[id] = record;
    content.textureSprites[id] = std::move(layout);
}

// Tufts of short blades over a soft mottle, alike in every direction so
// that the repeats across the ground do not line up.
double GrassShade(std::int32_t x, std::int32_t y) {
    const double mottle = 0.6 * Noise(x, y, 32, 11) + 0.4 * Noise(x, y, 16, 14);
    const double tufts = Noise(x, y, 4, 12);
    double v = 0.3 + 0.35 * mottle + 0.3 * tufts + 0.2 * (Lattice(x, y, TextureSide, 13) - 0.5);
    // A bright blade tip here and there, its shadow beside it.
    if (Lattice(x, y, TextureSide, 15) > 0.93) v += 0.25;
    else if (Lattice(x - 1, y + 1, TextureSide, 15) > 0.93) v -= 0.15;
    return v;
}

// Packed earth with pebbles.
double DirtShade(std::int32_t x, std::int32_t y) {
    double v = 0.3 + 0.5 * Octaves(x, y, 21) + 0.15 * (Lattice(x, y, TextureSide, 22) - 0.5);
    // Pebbles: a lighter dot in some 8 x 8 cells, a shadow below it.
    const std::int32_t cx = x / 8;
    const std::int32_t cy = y / 8;
    if (Lattice(cx, cy, TextureSide / 8, 23) > 0.72) {
        const double px = cx * 8 + 2 + 4 * Lattice(cx, cy, TextureSide / 8, 24);
        const double py = cy * 8 + 2 + 4 * Lattice(cx, cy, TextureSide / 8, 25);
        const double d = std::hypot(x + 0.5 - px, y + 0.5 - py);
        if (d < 1.8) v = 0.85;
        else if (d < 2.6 && y + 0.5 > py) v -= 0.25;
    }
    return v;
}

// Gentle swells with ripples across them and a glint now and then.
double WaterShade(std::int32_t x, std::int32_t y) {
    const double swell = 0.6 * Noise(x, y, 32, 31) + 0.4 * Noise(x, y, 16, 33);
    const double warp = 6 * Noise(x, y, 32, 32);
    const double ripple = 0.5 + 0.5 * std::sin((y + warp) * 2 * std::numbers::pi / 16);
    double v = 0.3 + 0.35 * swell + 0.2 * ripple;
    if (ripple > 0.96 && Noise(x, y, 8, 34) > 0.6) v += 0.2;
    return v;
}

// Boards 16 texels wide across the texture, grain along them, a dark seam
// between them and each board a tone of its own.
double WoodShade(std::int32_t x, std::int32_t y) {
    const std::int32_t board = y / 16;
    const std::int32_t across = y % 16;
    if (across == 0) return 0.02;
    const double tone = 0.25 * (Lattice(board, 0, 8, 41) - 0.5);
    const double grain =
        0.5 + 0.5 * std::sin((y + 6 * Noise(x, y, 16, 42)) * 1.3 + board * 2.0);
    double v = 0.45 + tone + 0.25 * grain + 0.12 * (Noise(x * 0.25, y * 4.0, 8, 43) - 0.5);
    if (across == 1 || across == 15) v -= 0.15;
    // A knot now and then.
    const double kx = 8 + 112 * Lattice(board, 1, 8, 44);
    if (std::hypot(x - kx, (across - 8) * 1.5) < 3) v -= 0.3;
    return v;
}

// Straw in rows of bundles, each row's lower edge in shadow.
double ThatchShade(std::int32_t x, std::int32_t y) {
    const std::int32_t row = y / 16;
    const std::int32_t down = y % 16;
    const double strands = Noise(x * 4.0 + row * 37, y * 0.25, 16, 51);
    double v = 0.35 + 0.45 * strands + 0.15 * (Lattice(x, y, TextureSide, 52) - 0.5);
    v -= 0.03 * down;
    if (down > 13) v -= 0.25;
    return v;
}

// Cobbles: each texel belongs to its nearest stone centre (one a 16 x 16
// cell), mortar where two stones meet.
double StoneShade(std::int32_t x, std::int32_t y) {
    constexpr std::int32_t Cell = 16;
    constexpr std::int32_t Cells = TextureSide / Cell;
    double nearest = 1e9;
    double second = 1e9;
    std::int32_t nearestCell = 0;
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            const std::int32_t cx = x / Cell + dx;
            const std::int32_t cy = y / Cell + dy;
            const double sx = cx * Cell + Cell * (0.2 + 0.6 * Lattice(cx, cy, Cells, 61));
            const double sy = cy * Cell + Cell * (0.2 + 0.6 * Lattice(cx, cy, Cells, 62));
            const double d = std::hypot(x + 0.5 - sx, y + 0.5 - sy);
            if (d < nearest) {
                second = nearest;
                nearest = d;
                nearestCell = ((cx % Cells + Cells) % Cells) * Cells + (cy % Cells + Cells) % Cells;
            } else if (d < second) {
                second = d;
            }
        }
    }
    if (second - nearest < 1.5) return 0.05;
    const double tone = 0.3 * (Lattice(nearestCell, 0, Cells * Cells, 63) - 0.5);
    return 0.55 + tone + 0.2 * (Octaves(x, y, 64) - 0.5) - 0.01 * nearest;
}

}  // namespace

void AddSampleTextures(const RegionMap&, SampleWorldContent& content) {
    Paint(content, Ids::Texture::Grass, {{0x355F20, 0x4C822C, 0x679D3A, 0x94BF5C}, GrassShade});
    Paint(content, Ids::Texture::Dirt, {{0x4A321C, 0x7E5D3A, 0xA5845C, 0xC9AF88}, DirtShade});
    Paint(content, Ids::Texture::Water, {{0x183559, 0x2A5D8F, 0x5C94C4, 0xB8DDF0}, WaterShade});
    Paint(content, Ids::Texture::Wood, {{0x2E1B0C, 0x6A4526, 0x9A6E42, 0xC39B6A}, WoodShade});
    Paint(content, Ids::Texture::Thatch, {{0x4F3E17, 0x957A3A, 0xC7AE62, 0xE8D999}, ThatchShade});
    Paint(content, Ids::Texture::Stone, {{0x2E2E31, 0x66666B, 0x9A9A9E, 0xCFCFD0}, StoneShade});
}

}  // namespace mrth::test
