#pragma once
// One texture: its record from the texture archive and, once built, its
// pixels at the provider's size (128 x 128 or 64 x 64, 32-bit ARGB,
// row-major) painted from one to four palette sprites of the sprite
// archive. A node of the provider's recency queue while it has pixels.
//
// Logic thread only; the scroll scratch array is shared by every texture.

#include <cstdint>
#include <vector>

#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/scene/SceneNodeQueue.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

class SceneTexture final : public SceneNode {
public:
    static constexpr std::int32_t MaxLayers = 4;
    static constexpr std::int32_t LargeSize = 128;
    static constexpr std::int32_t SmallSize = 64;

    // Reads the record. A layer count outside 1..4, or a record cut short,
    // is reported and leaves a texture without layers: it never builds.
    void decode(Buffer& buffer, ErrorStatus& status);
    // Paints size x size pixels. False with no error while a layer's sprite
    // is not ready; false with an error when the texture cannot be built.
    [[nodiscard]] bool build(double brightness, std::int32_t size, Archive& sprites,
                             ErrorStatus& status);
    // Advances the scroll offsets by (cycles & 0xFFFF) x speed and, when
    // the pixels were handed out since the last scroll, shifts them.
    void animate(std::int32_t cycles);
    void releasePixels() { m_pixels = {}; }

    [[nodiscard]] const SharedArray<std::uint32_t>& pixels() const { return m_pixels; }
    void markShiftPending() { m_shiftPending = true; }

    std::int32_t m_blendConstants[4] = {0, 1, 2, 3};
    std::int32_t m_averageColour = 0;
    bool m_opaque = false;
    std::vector<std::int32_t> m_spriteIds;
    std::vector<std::int32_t> m_blendValues;
    std::vector<std::int32_t> m_secondLayerValues;
    std::vector<std::int32_t> m_layerColours;
    std::int32_t m_scrollDirection = 0;
    std::int32_t m_scrollSpeed = 0;
    std::int32_t m_horizontalOffset = 0;
    std::int32_t m_verticalOffset = 0;

private:
    SharedArray<std::uint32_t> m_pixels;
    bool m_shiftPending = false;
};

}  // namespace mrth::tarnwick
