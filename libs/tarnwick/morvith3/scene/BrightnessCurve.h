#pragma once
// Rasteriser3D::adjustRgb for one exponent as a table. Each channel is a
// byte, so the curve has 256 values: a palette rebuild looks its 196,608
// channels up instead of calling pow for each, with identical results.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

class BrightnessCurve {
public:
    explicit BrightnessCurve(double exponent);

    // trunc(pow(c / 256, exponent) x 256), kept within 0..255.
    [[nodiscard]] static std::uint32_t adjustChannel(std::uint32_t c, double exponent);

    std::uint32_t channel(std::uint8_t c) const { return m_table[c]; }
    // Red, green and blue through the curve; alpha kept.
    std::uint32_t apply(std::uint32_t argb) const {
        return (argb & 0xFF000000u) | m_table[(argb >> 16) & 0xFF] << 16 |
               m_table[(argb >> 8) & 0xFF] << 8 | m_table[argb & 0xFF];
    }

    // apply() from each of count colours to the same place in out. Never
    // inlined, so one entry at a time: over the palette's fixed-size arrays
    // the compiler vectorised it into lane shuffles around the twelve
    // lookups of four entries, a fifth slower than the plain loop.
    [[gnu::noinline]] void applyAll(const std::uint32_t* colours, std::uint32_t* out, std::size_t count) const;

private:
    std::array<std::uint32_t, 256> m_table{};
};

}  // namespace mrth::tarnwick
