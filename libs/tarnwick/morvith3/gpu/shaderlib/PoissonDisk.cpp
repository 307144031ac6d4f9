/*
 * Maps a size code to a tap table and its length, returned as a count and a pointer that the
 * caller must not free.
 */
#include "tarnwick/morvith3/gpu/shaderlib/PoissonDisk.h"

#include <array>

#include "tarnwick/morvith3/gpu/shaderlib/PoissonDiskSets.h"

namespace mrth::tarnwick {

PoissonDiskTaps GetPoissonDiskTaps(std::int32_t sizeCode) {
    // Static because the result points into the array; a local one would be gone when the function
    // returns.
    static const std::array<PoissonTap, 8> Taps8 = {{
        {0.0f, 0.0f},
        {0.527837f, -0.085868f},
        {-0.040088f, 0.536087f},
        {-0.670445f, -0.179949f},
        {-0.419418f, -0.616039f},
        {0.440453f, -0.639399f},
        {-0.757088f, 0.349334f},
        {0.574619f, 0.685879f},
    }};
    static const std::array<PoissonTap, 12> Taps12 = {{
        {-0.326212f, -0.405805f},
        {-0.840144f, -0.073580f},
        {-0.695914f, 0.457137f},
        {-0.203345f, 0.620716f},
        {0.962340f, -0.194983f},
        {0.473434f, -0.480026f},
        {0.519456f, 0.767022f},
        {0.185461f, -0.893124f},
        {0.507431f, 0.064425f},
        {0.896420f, 0.412458f},
        {-0.321940f, -0.932615f},
        {-0.791559f, -0.597705f},
    }};
    switch (sizeCode) {
        case 4:
            return {static_cast<std::int32_t>(Taps8.size()), Taps8.data()};
        case 5:
            return {static_cast<std::int32_t>(Taps12.size()), Taps12.data()};
        case 6:
            // The larger tables are named with literal counts, so a change to a table's length
            // must be made here too.
            return {16, PoissonDisk16};
        case 7:
            return {24, PoissonDisk24};
        case 8:
            return {32, PoissonDisk32};
        default:
            // Codes such as 3 or 9 give count 0 and a null pointer, so check the count before
            // reading taps.
            return {};
    }
}

}  // namespace mrth::tarnwick
