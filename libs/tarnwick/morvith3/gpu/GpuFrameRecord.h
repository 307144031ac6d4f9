#pragma once
// One frame's worth of what the logic thread hands the main thread beside
// the canvas, and what the main thread hands back. The renderer keeps two
// and exchanges them at the frame barrier; neither is allocated or freed
// while the program runs.

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

struct GpuFrameRecord {
    static constexpr std::size_t TextureScrollEntries = 256;

    // 1 while the client draws no 3D scene: the scene pass is skipped and
    // the scene buffers are not flipped.
    std::int32_t sceneOff = 0;
    std::uint8_t uiVisible = 1;
    std::uint8_t useSkyColour = 0;
    // Per texture index, horizontal and vertical scroll offsets.
    std::array<std::int32_t, TextureScrollEntries> textureScrollU{};
    std::array<std::int32_t, TextureScrollEntries> textureScrollV{};
    // Set at the swap for the logic thread: the main context exists and is
    // not stopping.
    std::uint8_t windowDrawable = 0;
    // Statistics for the overlay, set at the swap.
    std::uint64_t previousCommandCount = 0;
};

}  // namespace mrth::tarnwick
