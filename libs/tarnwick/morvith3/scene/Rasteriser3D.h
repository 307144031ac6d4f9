#pragma once
// The rasteriser's process-wide lookup tables: sine and cosine in 16.16 for
// angles of 2048 units a turn, the reciprocals used when clipping against
// the near plane, and the palette that turns a 16-bit HSL colour (hue bits
// 10-15, saturation 7-9, lightness 0-6) into ARGB. They belong to no
// rasteriser instance and live for the whole process.
//
// Logic thread: the loader fills the tables once and the palette is rebuilt
// whenever the brightness changes. Unlocked: a reader during a rebuild sees
// old and new entries mixed.
//
// The sine and cosine tables are TrigTables' (TrigTables.h): the model code
// below this library reads the same arrays, and they are filled on first use.

#include <cstddef>
#include <cstdint>

#include "tarnwick/morvith3/scene/TrigTables.h"

namespace mrth::tarnwick {

class Rasteriser3D {
public:
    static constexpr std::size_t ReciprocalTableEntries = 2048;

    // Fills the reciprocal table (all 0 before) and, when nothing has read
    // them yet, the sine and cosine tables.
    static void initTables();
    static const std::int32_t* getSineTable() { return sineTable(); }
    static const std::int32_t* getCosineTable() { return cosineTable(); }
    static const std::int32_t* getReciprocalTable();
    // 65536 ARGB entries indexed by HSL colour; all 0 until the first
    // setBrightness, then alpha 0xFF throughout.
    static const std::uint32_t* getHslPalette();

    static void setBrightness(double exponent);
    // Rebuilds all 65536 entries with the exponent jittered by up to
    // +-0.015, which takes one step of the shared 30-bit generator.
    static void buildHslPalette(double exponent);
    // The colour of one HSL index before the brightness curve: alpha 0xFF.
    [[nodiscard]] static std::uint32_t hslToArgb(std::uint16_t hsl);
    // Each of red, green and blue c becomes trunc(pow(c / 256, exponent) x
    // 256); alpha is kept. Exponents below 1 brighten.
    [[nodiscard]] static std::uint32_t adjustRgb(std::uint32_t argb, double exponent);
};

}  // namespace mrth::tarnwick
