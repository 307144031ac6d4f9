/*
 * Measures a drawn RGBA picture against ARGB golden words, then turns the measurements into fault
 * messages. One pass over the pixels gathers the sum of channel differences, the number of pixels
 * beyond the tolerance and texts for the first few of them; the verdict function adds its limits
 * on the totals.
 */
#include "rendertest/ImageDistance.h"

#include <algorithm>
#include <cstdlib>

namespace mrth::test {

ImageDistance MeasureAgainstGolden(const std::vector<std::uint32_t>& golden,
                                   const RgbaImage& shown, int channelTolerance) {
    constexpr std::size_t ReportedFaults = 5;
    ImageDistance distance;
    const std::size_t count = std::min(golden.size(), shown.pixels.size() / 4);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* drawn = &shown.pixels[i * 4];
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            // The shift is 16, 8 and 0 for c = 0, 1 and 2, which picks red, green and blue in the
            // byte order of the drawn pixel.
            const int expected = static_cast<int>(golden[i] >> (16 - 8 * c) & 0xFF);
            const int difference = std::abs(expected - drawn[c]);
            total += difference;
            worst = std::max(worst, difference);
        }
        if (worst <= channelTolerance) continue;
        // The increment runs for each pixel beyond the tolerance, but only the first five get a
        // text. In a picture 100 wide, i = 250 is reported as pixel (50, 2).
        if (distance.beyondTolerance++ < ReportedFaults) {
            const std::size_t width = static_cast<std::size_t>(std::max(shown.width, 1));
            distance.firstFaults.push_back("pixel (" + std::to_string(i % width) + ", " +
                                           std::to_string(i / width) + ") differs by " +
                                           std::to_string(worst));
        }
    }
    // With no pixels compared the mean stays 0, avoiding a division by zero.
    if (count > 0)
        distance.meanChannelDifference =
            static_cast<double>(total) / (3.0 * static_cast<double>(count));
    return distance;
}

std::vector<std::string> GpuGoldenFaults(const std::vector<std::uint32_t>& golden,
                                         const RgbaImage& shown) {
    constexpr int ChannelTolerance = 6;
    const ImageDistance distance = MeasureAgainstGolden(golden, shown, ChannelTolerance);
    std::vector<std::string> faults = distance.firstFaults;
    // A few edge pixels may fall the other way.
    if (distance.beyondTolerance > golden.size() / 200)
        faults.push_back(std::to_string(distance.beyondTolerance) + " pixels beyond the tolerance");
    if (distance.meanChannelDifference >= 1.0)
        faults.push_back("mean channel difference " +
                         std::to_string(distance.meanChannelDifference));
    return faults;
}

}  // namespace mrth::test
