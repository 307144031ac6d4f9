#pragma once
// Converts 8-bit samples from one rate to another with a windowed-sinc
// table of 14 taps per phase (16.16 fixed point). Equal rates are the
// identity; a source rate below the target is never asked for here and
// leaves samples unchanged too.

#include <array>
#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class Resampler {
public:
    static constexpr std::size_t Taps = 14;

    Resampler(std::int32_t fromRate, std::int32_t toRate);

    bool IsIdentity() const { return m_table.empty(); }
    // The samples at the target rate, clamped to -128..127.
    std::vector<std::int8_t> Apply(std::vector<std::int8_t> samples) const;
    // toRatio × x / fromRatio (64-bit), or x for the identity.
    std::int32_t ScalePosition(std::int32_t x) const;
    // The same plus 6 (the filter's delay), or x.
    std::int32_t ScaleEndPosition(std::int32_t x) const;

    std::int32_t FromRatio() const { return m_fromRatio; }
    std::int32_t ToRatio() const { return m_toRatio; }
    const std::vector<std::array<std::int32_t, Taps>>& Table() const { return m_table; }

private:
    std::int32_t m_fromRatio = 0;
    std::int32_t m_toRatio = 0;
    std::vector<std::array<std::int32_t, Taps>> m_table;
};

}  // namespace mrth::tarnwick
