#pragma once
// Row copies shared by the image records.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

inline std::size_t BlockElements(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Copies a row-major width x height block to (left, top) of a row-major
// array targetWidth wide; the caller keeps the block inside the target.
template <typename T>
void PlaceBlock(const T* source, std::int32_t width, std::int32_t height, T* target,
                std::int32_t targetWidth, std::int32_t left, std::int32_t top) {
    for (std::int32_t y = 0; y < height; ++y) {
        std::copy_n(source + BlockElements(width, y), width,
                    target + BlockElements(targetWidth, top + y) + left);
    }
}

}  // namespace mrth::tarnwick
