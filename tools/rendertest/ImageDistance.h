#pragma once
// How far a picture drawn on the GPU lies from its golden: rounding may
// differ between driver builds by a few levels a channel, a misplaced
// triangle or a wrong colour does not stay that close.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rendertest/PngWriter.h"

namespace mrth::test {

struct ImageDistance {
    // Pixels with a colour channel further off than the tolerance.
    std::size_t beyondTolerance = 0;
    // The mean difference of all colour channels, in levels.
    double meanChannelDifference = 0.0;
    // The first few pixels beyond the tolerance, as "pixel (x, y) differs by n".
    std::vector<std::string> firstFaults;
};

// Compares the colour channels of shown with golden (ARGB words, rows top to
// bottom, shown's size). Alpha is not compared.
ImageDistance MeasureAgainstGolden(const std::vector<std::uint32_t>& golden,
                                   const RgbaImage& shown, int channelTolerance);

// What keeps a GPU frame from matching its golden within 6 levels a
// channel: each pixel beyond that, more than one pixel in 200 beyond it, a
// mean difference of a level or more. Empty when it matches.
std::vector<std::string> GpuGoldenFaults(const std::vector<std::uint32_t>& golden,
                                         const RgbaImage& shown);

}  // namespace mrth::test
