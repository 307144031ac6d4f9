/*
 * Builds test payloads by appending short segments of random kind until the requested length is
 * reached.
 */
#include "cachebuilder/SeededRandom.h"

#include <algorithm>

namespace mrth::test {

std::vector<std::uint8_t> SeededRandom::payload(std::size_t length) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        // Kinds 1 and 2 both give letters a to h, so about half the segments are text. The order
        // of draws fixes the output for a seed.
        const std::uint32_t kind = below(4);
        const std::size_t run = std::min<std::size_t>(length - bytes.size(), between(1, 24));
        if (kind == 0) {
            bytes.insert(bytes.end(), run, static_cast<std::uint8_t>(below(256)));
        } else if (kind == 3) {
            for (std::size_t i = 0; i < run; ++i)
                bytes.push_back(static_cast<std::uint8_t>(next()));
        } else {
            for (std::size_t i = 0; i < run; ++i)
                bytes.push_back(static_cast<std::uint8_t>('a' + below(8)));
        }
    }
    return bytes;
}

}  // namespace mrth::test
