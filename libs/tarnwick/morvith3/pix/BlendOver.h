#pragma once
// The one blend of the software toolkit: colour c with coverage a over the
// non-premultiplied destination d. Two channels share a word (red and blue,
// then green alone), and the division by the output alpha is a table
// lookup; the floors are those of the per-channel rule:
//   k = dest alpha x (255 - a) / 256, out alpha = a + k + 1,
//   q = 65280 / out alpha, channel = (c x a / 256 + d x k / 256) x q / 256.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

inline constexpr std::array<std::uint32_t, 256> BlendQuotients = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t alpha = 1; alpha < table.size(); ++alpha) table[alpha] = 65280 / alpha;
    return table;
}();

// The blend of one colour and alpha, prepared once for a whole shape: the
// colour's share of each channel does not depend on the destination.
class PreparedBlend {
public:
    // a in 0..254 (the output alpha then stays within 255).
    PreparedBlend(std::uint32_t rgb, std::uint32_t a)
        : m_alpha(a),
          m_redBlue((rgb & 0xFF00FF) * a >> 8 & 0xFF00FF),
          m_green((rgb & 0xFF00) * a >> 8 & 0xFF00),
          m_empty((rgb & 0xFFFFFF) | a << 24),
          m_opaqueShare(254 - a) {}

    // With the empty shortcut: a destination of exactly 0 takes the colour
    // with alpha a.
    std::uint32_t over(std::uint32_t d) const {
        if (d >= 0xFF000000u) return overOpaque(d);
        return d == 0 ? m_empty : overFilled(d);
    }

    // An opaque destination: k = 255 x (255 - a) / 256 is 254 - a, so the
    // output alpha is 255 and q is 256, and each channel is m itself.
    std::uint32_t overOpaque(std::uint32_t d) const {
        const std::uint32_t redBlue = m_redBlue + ((d & 0xFF00FF) * m_opaqueShare >> 8 & 0xFF00FF);
        const std::uint32_t green = m_green + ((d & 0xFF00) * m_opaqueShare >> 8 & 0xFF00);
        return 0xFF000000u | redBlue | green;
    }

    // over() for each pixel of a run. Groups of pixels that are all opaque
    // (the common case under interface panels) or all empty are done at
    // once, each channel in a 16-bit lane; with AVX2 (asked of the CPU once)
    // any other group of eight is blended in 32-bit lanes as over() does
    // it, the quotients gathered from the table. The results are over()'s.
    void overSpan(std::uint32_t* pixels, std::size_t count) const {
        // Short runs (a snow flake's rows) one pixel at a time here: the
        // kernels' set-up would cost more than their pixels.
        if (count < 4) {
            overEach(pixels, count);
        } else {
            overSpanGroups(pixels, count);
        }
    }
    // overSpan() for runs of 4 and more: AVX2 from 8 where the CPU has it.
    void overSpanGroups(std::uint32_t* pixels, std::size_t count) const;
    // The two kernels, for tests; the AVX2 one only where CpuHasAvx2()
    // (TurnedSamples.h).
    void overSpanSse2(std::uint32_t* pixels, std::size_t count) const;
    void overSpanAvx2(std::uint32_t* pixels, std::size_t count) const;

    // over() for each pixel, one at a time, with one test fewer (an opaque
    // destination gives the same through overFilled), from copies: the
    // members would be read again after every store to the pixels, which
    // may alias them.
    void overEach(std::uint32_t* pixels, std::size_t count) const {
        const std::uint32_t alpha = m_alpha, colourRedBlue = m_redBlue, colourGreen = m_green,
                            empty = m_empty;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t d = pixels[i];
            if (d == 0) {
                pixels[i] = empty;
                continue;
            }
            const std::uint32_t k = (d >> 24) * (255 - alpha) >> 8;
            const std::uint32_t outAlpha = alpha + k + 1;
            const std::uint32_t q = BlendQuotients[outAlpha];
            const std::uint32_t redBlue = colourRedBlue + ((d & 0xFF00FF) * k >> 8 & 0xFF00FF);
            const std::uint32_t green = colourGreen + ((d & 0xFF00) * k >> 8 & 0xFF00);
            pixels[i] = outAlpha << 24 | (redBlue * q >> 8 & 0xFF00FF) | (green * q >> 8 & 0xFF00);
        }
    }

    // Without the shortcut: an empty destination blends as alpha 0.
    std::uint32_t overFilled(std::uint32_t d) const {
        const std::uint32_t k = (d >> 24) * (255 - m_alpha) >> 8;
        const std::uint32_t outAlpha = m_alpha + k + 1;
        const std::uint32_t q = BlendQuotients[outAlpha];
        const std::uint32_t redBlue = m_redBlue + ((d & 0xFF00FF) * k >> 8 & 0xFF00FF);
        const std::uint32_t green = m_green + ((d & 0xFF00) * k >> 8 & 0xFF00);
        return outAlpha << 24 | (redBlue * q >> 8 & 0xFF00FF) | (green * q >> 8 & 0xFF00);
    }

private:
    std::uint32_t m_alpha;
    std::uint32_t m_redBlue;
    std::uint32_t m_green;
    std::uint32_t m_empty;
    std::uint32_t m_opaqueShare;
};

// BlendOver(d, c, a), a in 1..254, with the empty shortcut.
inline std::uint32_t BlendOver(std::uint32_t d, std::uint32_t c, std::uint32_t a) {
    return PreparedBlend(c, a).over(d);
}

// The same without the shortcut; a in 0..254.
inline std::uint32_t BlendOverFilled(std::uint32_t d, std::uint32_t c, std::uint32_t a) {
    return PreparedBlend(c, a).overFilled(d);
}

}  // namespace mrth::tarnwick
