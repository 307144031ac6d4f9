#pragma once
// The sine and cosine tables of the 3D code: 2048 steps to a turn, values
// scaled by 65536 (entry k is sin or cos of k × 0.0030679615 radians,
// truncated), and the fixed-point rotations over them. The tables are filled
// on first use, so a reader never sees them empty whatever the start-up
// order; callers keep the pointer for the length of a loop.
//
// The program holds one copy: Rasteriser3D's getters hand out these arrays.
// Header only, so the model code below the scene library reads the same
// ones without linking it.

#include <array>
#include <cmath>
#include <cstdint>

namespace mrth::tarnwick {

inline constexpr std::int32_t TrigTableEntries = 2048;
inline constexpr std::int32_t TrigAngleMask = TrigTableEntries - 1;

class TrigTables {
public:
    static const TrigTables& Instance() {
        static const TrigTables tables;
        return tables;
    }
    const std::int32_t* sine() const { return m_sine.data(); }
    const std::int32_t* cosine() const { return m_cosine.data(); }

private:
    TrigTables() {
        // The step is slightly less than 2π / 2048, and truncation (not
        // rounding) gives sine[512] = 65535: both are part of the tables.
        constexpr double Step = 0.0030679615;
        for (std::int32_t k = 0; k < TrigTableEntries; ++k) {
            const double angle = k * Step;
            m_sine[static_cast<std::size_t>(k)] =
                static_cast<std::int32_t>(std::sin(angle) * 65536.0);
            m_cosine[static_cast<std::size_t>(k)] =
                static_cast<std::int32_t>(std::cos(angle) * 65536.0);
        }
    }

    std::array<std::int32_t, TrigTableEntries> m_sine{};
    std::array<std::int32_t, TrigTableEntries> m_cosine{};
};

inline const std::int32_t* sineTable() {
    return TrigTables::Instance().sine();
}

inline const std::int32_t* cosineTable() {
    return TrigTables::Instance().cosine();
}

// (a, b) turned by the angle whose cosine and sine are c and d:
// (a·c + b·d) >> 16 and (b·c − a·d) >> 16. The products are 64-bit, so
// coordinates of any size give the 32-bit results where those fit.
inline std::int32_t rotateFixedX(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return static_cast<std::int32_t>((std::int64_t{a} * c + std::int64_t{b} * d) >> 16);
}

inline std::int32_t rotateFixedY(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return static_cast<std::int32_t>((std::int64_t{b} * c - std::int64_t{a} * d) >> 16);
}

// The inverse turn: (a·c − b·d) >> 16 and (b·c + a·d) >> 16.
inline std::int32_t unrotateFixedX(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return static_cast<std::int32_t>((std::int64_t{a} * c - std::int64_t{b} * d) >> 16);
}

inline std::int32_t unrotateFixedY(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return static_cast<std::int32_t>((std::int64_t{b} * c + std::int64_t{a} * d) >> 16);
}

}  // namespace mrth::tarnwick
