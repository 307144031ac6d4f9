#include "tarnwick/morvith3/world/Coord.h"

namespace mrth::tarnwick {

std::string Coord::toString(std::string_view separator) const {
    // Arithmetic shifts and masks, so no tile reads -1,-1,-1,63,63.
    const std::int32_t parts[] = {plane, x >> 6, y >> 6, x & 63, y & 63};
    std::string text;
    text.reserve(24 + 4 * separator.size());
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        if (i != 0) text.append(separator);
        text.append(std::to_string(parts[i]));
    }
    return text;
}

}  // namespace mrth::tarnwick
