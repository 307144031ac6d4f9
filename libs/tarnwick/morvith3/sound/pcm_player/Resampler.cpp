/*
 * Lowers a sample's rate by spreading each input sample over 14 output positions, weighted by the
 * table row for its fractional position. The constructor builds one row per fraction, and the
 * conversion steps through them in integers, so no rounding error builds up over a long sound. An
 * empty table marks the identity, and the methods test for it before they divide by the ratio,
 * which is then 0.
 */
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mrth::tarnwick {
namespace {

constexpr double Pi = 3.141592653589;
constexpr double WindowScale = 0.22439947525635714;
constexpr std::int32_t Delay = 6;

}  // namespace

Resampler::Resampler(std::int32_t fromRate, std::int32_t toRate) {
    // Equal rates, a source below the target, or rates that are not rates:
    // no table, the identity.
    if (fromRate == toRate || fromRate < toRate || toRate <= 0) return;
    // Lowest terms keep the table small: 48000 to 22050 has the divisor 150 and becomes 320 to
    // 147, so 320 rows.
    const std::int32_t divisor = std::gcd(fromRate, toRate);
    m_fromRatio = fromRate / divisor;
    m_toRatio = toRate / divisor;
    const double ratio = static_cast<double>(m_toRatio) / m_fromRatio;
    m_table.resize(static_cast<std::size_t>(m_fromRatio));
    for (std::int32_t phase = 0; phase < m_fromRatio; ++phase) {
        std::array<std::int32_t, Taps>& taps = m_table[static_cast<std::size_t>(phase)];
        taps.fill(0);
        const double centre = static_cast<double>(phase) / m_fromRatio + Delay;
        const auto first = static_cast<std::int32_t>(std::max(0.0, std::floor(centre - Delay)));
        const auto end =
            static_cast<std::int32_t>(std::min(std::ceil(centre + Delay + 1), double{Taps}));
        for (std::int32_t k = first; k < end; ++k) {
            const double x = k - centre;
            const double u = Pi * x;
            // sin(u) / u tends to 1 at 0, where the division itself would give NaN.
            const double gain = std::abs(u) <= 0.0001 ? ratio : ratio * std::sin(u) / u;
            const double window = std::cos(WindowScale * x);
            // The two window constants add up to 65536, which is 1.0 in 16.16: at a ratio of 1/2,
            // phase 0 gets 32768 at tap 6.
            taps[static_cast<std::size_t>(k)] =
                static_cast<std::int32_t>(std::floor((window * 30146.56 + 35389.44) * gain + 0.5));
        }
    }
}

std::vector<std::int8_t> Resampler::Apply(std::vector<std::int8_t> samples) const {
    if (m_table.empty()) return samples;
    const std::size_t length =
        static_cast<std::size_t>(static_cast<std::int64_t>(m_toRatio) *
                                 static_cast<std::int64_t>(samples.size()) / m_fromRatio) +
        Taps;
    std::vector<std::int32_t> accumulator(length, 0);
    std::int32_t phase = 0;
    std::size_t out = 0;
    for (const std::int8_t sample : samples) {
        const std::array<std::int32_t, Taps>& taps = m_table[static_cast<std::size_t>(phase)];
        for (std::size_t t = 0; t < Taps && out + t < length; ++t)
            accumulator[out + t] += sample * taps[t];
        // The position is out + phase / m_fromRatio. With 320 to 147 the phases run 0, 147, 294,
        // then 441 carries: out goes up by one and phase is 121.
        out += static_cast<std::size_t>((phase + m_toRatio) / m_fromRatio);
        phase = (phase + m_toRatio) % m_fromRatio;
    }
    std::vector<std::int8_t> result(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Adding half of 65536 before the shift rounds to nearest; without the clamp a sum past
        // the range would wrap in the cast.
        result[i] = static_cast<std::int8_t>(std::clamp((accumulator[i] + 32768) >> 16, -128, 127));
    }
    return result;
}

std::int32_t Resampler::ScalePosition(std::int32_t x) const {
    if (m_table.empty()) return x;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m_toRatio) * x / m_fromRatio);
}

std::int32_t Resampler::ScaleEndPosition(std::int32_t x) const {
    if (m_table.empty()) return x;
    return ScalePosition(x) + Delay;
}

}  // namespace mrth::tarnwick
