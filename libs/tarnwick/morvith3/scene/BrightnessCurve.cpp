#include "tarnwick/morvith3/scene/BrightnessCurve.h"

#include <cmath>

namespace mrth::tarnwick {

BrightnessCurve::BrightnessCurve(double exponent) {
    for (std::uint32_t c = 0; c < m_table.size(); ++c) m_table[c] = adjustChannel(c, exponent);
}

std::uint32_t BrightnessCurve::adjustChannel(std::uint32_t c, double exponent) {
    // The channel is divided by 256, not 255, so for positive exponents the
    // result stays below 256. An exponent of 0 or less would give 256 or
    // infinity, which must not carry into the next channel.
    const double value = std::pow(static_cast<double>(c) * 0.00390625, exponent) * 256.0;
    if (!(value >= 0.0)) return 0;
    if (value >= 255.0) return 255;
    return static_cast<std::uint32_t>(value);
}

void BrightnessCurve::applyAll(const std::uint32_t* colours, std::uint32_t* out,
                               std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) out[i] = apply(colours[i]);
}

}  // namespace mrth::tarnwick
